import { useId } from "react";
import own from "./Friends.module.css";
import {
  CANVAS_H,
  CANVAS_W,
  capNote,
  curveLabel,
  previewPaths,
  previewPoints,
  type PreviewProfile,
} from "./curvePreview";

// The compact preview of a profile's heat curve, with the note when the rig's range caps it.
export function CurvePreview({ profile }: { profile: PreviewProfile }) {
  const gradient = useId();
  const points = previewPoints(profile);
  const paths = previewPaths(points);
  const note = capNote(profile);
  return (
    <>
      {paths ? (
        <svg
          className={own.preview}
          viewBox={`0 0 ${CANVAS_W} ${CANVAS_H}`}
          preserveAspectRatio="none"
          role="img"
          aria-label={curveLabel(points.length)}
        >
          <defs>
            <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" stopColor="#f59e0b" stopOpacity="0.45" />
              <stop offset="1" stopColor="#f59e0b" stopOpacity="0.02" />
            </linearGradient>
          </defs>
          <path d={paths.area} fill={`url(#${gradient})`} />
          <path
            d={paths.line}
            fill="none"
            stroke="#f59e0b"
            strokeWidth="2.5"
            vectorEffect="non-scaling-stroke"
          />
        </svg>
      ) : (
        <div className={own.emptyPreview}>No curve saved yet</div>
      )}
      {note && <p className={own.capNote}>{note}</p>}
    </>
  );
}
