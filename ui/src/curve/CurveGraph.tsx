// The curve drawn in its 320 × 168 drawing space: grid, line, shaded area and nodes. Pointer
// input is turned into drawing-space points and handed to the caller. Between renders (during
// a drag) the subscribed drawer moves the nodes and the line on the elements themselves, with
// the same values a render would give them.
import {
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  type PointerEvent,
  type MouseEvent,
} from "react";
import { MAX_TEMP_F, MIN_TEMP_F, type Curve } from "./curveRules";
import {
  PLOT_BOTTOM,
  PLOT_LEFT,
  PLOT_RIGHT,
  PLOT_TOP,
  PLOT_WIDTH,
  VIEW_HEIGHT,
  VIEW_WIDTH,
  areaPoints,
  linePoints,
  xOfTime,
  yOfTemp,
  type ViewPoint,
} from "./plotGeometry";
import { plotSpan, type EditorState } from "./editorState";
import type { Subscribe } from "./useCurveEditorState";
import styles from "./CurveGraph.module.css";

const GRID_COLUMNS = 6;
const GRID_TEMPS_STEP_F = 100;
const NODE_RADIUS = 6;
const SELECTED_RADIUS = 7;
const HALO_RADIUS = 13;

export interface CurveGraphProps {
  curve: Curve;
  span: number;
  selected: number | null;
  violating: ReadonlySet<number>;
  locked: boolean;
  dragging: boolean;
  onPointerDown(at: ViewPoint, pointerId: number): boolean;
  onPointerMove(at: ViewPoint): void;
  onPointerUp(): void;
  onDoubleClick(at: ViewPoint): void;
  // Live changes between renders: the same points, selection and rate violations.
  subscribe: Subscribe;
}

interface DrawnElements {
  area: SVGPolygonElement | null;
  line: SVGPolylineElement | null;
  halo: SVGCircleElement | null;
  nodes: (SVGCircleElement | null)[];
}

function setAttr(el: Element | null, name: string, value: string) {
  if (el && el.getAttribute(name) !== value) el.setAttribute(name, value);
}

// Writes the positions a render would give the line, the area and the nodes.
function drawLive(els: DrawnElements, state: EditorState, selected: number | null) {
  const span = plotSpan(state);
  setAttr(els.area, "points", areaPoints(state.curve, span));
  setAttr(els.line, "points", linePoints(state.curve, span));
  state.curve.forEach((p, i) => {
    const x = String(xOfTime(p.timeSecs, span));
    const y = String(yOfTemp(p.tempF));
    const targets = i === selected ? [els.nodes[i], els.halo] : [els.nodes[i]];
    for (const el of targets) {
      setAttr(el, "cx", x);
      setAttr(el, "cy", y);
    }
  });
}

function gridTemps(): number[] {
  const temps: number[] = [];
  for (let t = MIN_TEMP_F; t <= MAX_TEMP_F; t += GRID_TEMPS_STEP_F) temps.push(t);
  return temps;
}

function nodeClass(i: number, props: CurveGraphProps): string {
  if (props.violating.has(i)) return styles.nodeViolating;
  if (props.locked && i > 0) return styles.nodeLocked;
  return styles.node;
}

export function CurveGraph(props: CurveGraphProps) {
  const { curve, span, selected, dragging } = props;
  const svg = useRef<SVGSVGElement>(null);
  const fadeId = useId();
  const draggingRef = useRef(dragging);
  draggingRef.current = dragging;
  const drawn = useRef<DrawnElements>({ area: null, line: null, halo: null, nodes: [] });
  const selectedRef = useRef(selected);
  selectedRef.current = selected;

  const { subscribe } = props;
  useLayoutEffect(
    () => subscribe((s) => drawLive(drawn.current, s, selectedRef.current)),
    [subscribe],
  );

  // Pointer moves go straight to the handler, without React's event dispatch (they come once
  // per display frame during a drag). While a point is dragged, touch moves do not scroll the
  // page (needs a non-passive listener).
  const moveHandler = useRef((_e: globalThis.PointerEvent) => {});
  useEffect(() => {
    const el = svg.current;
    if (!el) return;
    const move = (e: globalThis.PointerEvent) => moveHandler.current(e);
    const hold = (e: TouchEvent) => {
      if (draggingRef.current) e.preventDefault();
    };
    el.addEventListener("pointermove", move);
    el.addEventListener("touchmove", hold, { passive: false });
    return () => {
      el.removeEventListener("pointermove", move);
      el.removeEventListener("touchmove", hold);
    };
  }, []);

  // Read once when a press starts and kept for its moves: reading it on every move would
  // force the layout the last redraw left stale.
  const pressRect = useRef<DOMRect | null>(null);
  const toView = (e: { clientX: number; clientY: number }): ViewPoint => {
    const rect = pressRect.current ?? svg.current?.getBoundingClientRect();
    const scale = rect && rect.width > 0 ? VIEW_WIDTH / rect.width : 1;
    return {
      x: (e.clientX - (rect?.left ?? 0)) * scale,
      y: (e.clientY - (rect?.top ?? 0)) * scale,
    };
  };

  const down = (e: PointerEvent<SVGSVGElement>) => {
    if (e.button !== 0) return;
    pressRect.current = null;
    const at = toView(e);
    pressRect.current = svg.current?.getBoundingClientRect() ?? null;
    if (props.onPointerDown(at, e.pointerId)) e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  moveHandler.current = (e) => props.onPointerMove(toView(e));
  const up = () => {
    pressRect.current = null;
    props.onPointerUp();
  };
  const doubleClick = (e: MouseEvent<SVGSVGElement>) => props.onDoubleClick(toView(e));

  return (
    <div className={styles.frame}>
      <svg
        ref={svg}
        className={dragging ? styles.graphDragging : styles.graph}
        viewBox={`0 0 ${VIEW_WIDTH} ${VIEW_HEIGHT}`}
        role="img"
        aria-label="Curve graph"
        onPointerDown={down}
        onPointerUp={up}
        onPointerCancel={up}
        onLostPointerCapture={up}
        onDoubleClick={doubleClick}
      >
        <defs>
          <linearGradient id={fadeId} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0%" stopColor="#f59e0b" stopOpacity={0.45} />
            <stop offset="100%" stopColor="#f59e0b" stopOpacity={0.02} />
          </linearGradient>
        </defs>
        {Array.from({ length: GRID_COLUMNS + 1 }, (_, k) => {
          const x = PLOT_LEFT + (k * PLOT_WIDTH) / GRID_COLUMNS;
          return (
            <line
              key={`v${k}`}
              className={styles.grid}
              x1={x}
              x2={x}
              y1={PLOT_TOP}
              y2={PLOT_BOTTOM}
            />
          );
        })}
        {gridTemps().map((t) => (
          <line
            key={`h${t}`}
            className={styles.grid}
            x1={PLOT_LEFT}
            x2={PLOT_RIGHT}
            y1={yOfTemp(t)}
            y2={yOfTemp(t)}
          />
        ))}
        {curve.length >= 2 && (
          <polygon
            ref={(el) => void (drawn.current.area = el)}
            fill={`url(#${fadeId})`}
            points={areaPoints(curve, span)}
          />
        )}
        <polyline
          ref={(el) => void (drawn.current.line = el)}
          className={styles.line}
          points={linePoints(curve, span)}
        />
        {curve.map((p, i) => {
          const x = xOfTime(p.timeSecs, span);
          const y = yOfTemp(p.tempF);
          const isSelected = i === selected;
          return (
            <g key={i} data-node={i}>
              {isSelected && (
                <circle
                  ref={(el) => void (drawn.current.halo = el)}
                  className={styles.halo}
                  cx={x}
                  cy={y}
                  r={HALO_RADIUS}
                />
              )}
              <circle
                ref={(el) => void (drawn.current.nodes[i] = el)}
                className={nodeClass(i, props)}
                cx={x}
                cy={y}
                r={isSelected ? SELECTED_RADIUS : NODE_RADIUS}
              />
            </g>
          );
        })}
      </svg>
    </div>
  );
}
