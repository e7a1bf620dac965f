// The curve drawn in its 320 × 168 drawing space: grid, line, shaded area and nodes. Pointer
// input is turned into drawing-space points and handed to the caller.
import { useEffect, useId, useRef, type PointerEvent, type MouseEvent } from "react";
import { MAX_TEMP_F, MIN_TEMP_F, type Curve } from "./curveRules";
import {
  PLOT_BOTTOM,
  PLOT_LEFT,
  PLOT_RIGHT,
  PLOT_TOP,
  PLOT_WIDTH,
  VIEW_HEIGHT,
  VIEW_WIDTH,
  xOfTime,
  yOfTemp,
  type ViewPoint,
} from "./plotGeometry";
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

  // While a point is dragged, touch moves do not scroll the page (needs a non-passive listener).
  useEffect(() => {
    const el = svg.current;
    if (!el) return;
    const hold = (e: TouchEvent) => {
      if (draggingRef.current) e.preventDefault();
    };
    el.addEventListener("touchmove", hold, { passive: false });
    return () => el.removeEventListener("touchmove", hold);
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
  const move = (e: PointerEvent<SVGSVGElement>) => props.onPointerMove(toView(e));
  const up = () => {
    pressRect.current = null;
    props.onPointerUp();
  };
  const doubleClick = (e: MouseEvent<SVGSVGElement>) => props.onDoubleClick(toView(e));

  const points = curve.map((p) => `${xOfTime(p.timeSecs, span)},${yOfTemp(p.tempF)}`);
  const first = curve[0];
  const last = curve[curve.length - 1];

  return (
    <svg
      ref={svg}
      className={dragging ? styles.graphDragging : styles.graph}
      viewBox={`0 0 ${VIEW_WIDTH} ${VIEW_HEIGHT}`}
      role="img"
      aria-label="Curve graph"
      onPointerDown={down}
      onPointerMove={move}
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
          fill={`url(#${fadeId})`}
          points={[
            `${xOfTime(first.timeSecs, span)},${PLOT_BOTTOM}`,
            ...points,
            `${xOfTime(last.timeSecs, span)},${PLOT_BOTTOM}`,
          ].join(" ")}
        />
      )}
      <polyline className={styles.line} points={points.join(" ")} />
      {curve.map((p, i) => {
        const x = xOfTime(p.timeSecs, span);
        const y = yOfTemp(p.tempF);
        const isSelected = i === selected;
        return (
          <g key={i} data-node={i}>
            {isSelected && <circle className={styles.halo} cx={x} cy={y} r={HALO_RADIUS} />}
            <circle
              className={nodeClass(i, props)}
              cx={x}
              cy={y}
              r={isSelected ? SELECTED_RADIUS : NODE_RADIUS}
            />
          </g>
        );
      })}
    </svg>
  );
}
