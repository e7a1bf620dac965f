// The Halloween skeleton video: a pixel skeleton on black that dances toward the viewer
// for three seconds, encoded as VP8 WebM with vpxenc (Debian's vpx-tools). The page shows
// it with a "screen" blend, so the black drops out and the window shows through.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Pixels } from "./canvas.mjs";

const W = 320;
const H = 180;
const FPS = 15;
const FRAMES = 45;
const BONE = "#f2efe6";
const SHADE = "#b9b3a3";
const HOLE = "#000000";

// One pose: `armsUp` waves the arms, `jawOpen` drops the jaw, `step` bends one knee.
function skeleton(armsUp, jawOpen, step) {
  const p = new Pixels(24, 36);
  p.ellipse(12, 5, 5, 4.5, BONE);
  p.rect(9, 4, 2, 2, HOLE);
  p.rect(13, 4, 2, 2, HOLE);
  p.set(12, 7, HOLE);
  const jaw = jawOpen ? 11 : 10;
  p.rect(9, jaw, 7, 2, BONE);
  for (const x of [10, 12, 14]) p.set(x, jaw, SHADE);
  for (let y = 12; y <= 22; y++) p.set(12, y, y % 2 ? BONE : SHADE);
  for (const y of [14, 16, 18]) {
    p.line(8, y, 11, y - 1, BONE);
    p.line(13, y - 1, 16, y, BONE);
  }
  p.line(7, 13, 17, 13, BONE);
  p.ellipse(12, 23.5, 3.5, 1.5, BONE);
  for (const side of [-1, 1]) {
    const sx = 12 + side * 5;
    const [ex, ey, hx, hy] = armsUp
      ? [sx + side * 3, 9, sx + side * 3, 4]
      : [sx + side * 2, 18, sx + side * 2, 22];
    p.line(sx, 13, ex, ey, BONE);
    p.line(ex, ey, hx, hy, SHADE);
    p.rect(hx - 1, hy - 1, 2, 2, BONE);
    const bent = (side === -1) === step;
    const kx = 12 + side * (bent ? 4 : 2);
    p.line(12 + side * 2, 25, kx, bent ? 28 : 29, BONE);
    p.line(kx, bent ? 28 : 29, 12 + side * 2, bent ? 32 : 34, SHADE);
    p.rect(12 + side * 2 + (side < 0 ? -2 : 0), bent ? 32 : 34, 3, 1, BONE);
  }
  return p;
}

function rgbOf(colour) {
  return [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16));
}

// One 4:2:0 frame (full-range BT.601) with the pose scaled by `scale`, centred, faded by `light`.
function frameYuv(pose, scale, light) {
  const y = Buffer.alloc(W * H);
  const uv = Buffer.alloc((W / 2) * (H / 2) * 2, 128);
  const left = Math.round((W - pose.width * scale) / 2);
  const top = Math.round(H - 6 - pose.height * scale);
  for (let py = 0; py < H; py++) {
    for (let px = 0; px < W; px++) {
      const c = pose.get(Math.floor((px - left) / scale), Math.floor((py - top) / scale));
      if (c === null || px < left || py < top) continue;
      const [r, g, b] = rgbOf(c).map((v) => v * light);
      y[py * W + px] = Math.round(0.299 * r + 0.587 * g + 0.114 * b);
    }
  }
  return Buffer.concat([y, uv]);
}

export function writeSkeletonVideo(path) {
  const dir = mkdtempSync(join(tmpdir(), "skeleton-"));
  try {
    const frames = [Buffer.from(`YUV4MPEG2 W${W} H${H} F${FPS}:1 Ip A1:1 C420jpeg\n`)];
    for (let i = 0; i < FRAMES; i++) {
      const pose = skeleton(
        Math.floor(i / 4) % 2 === 0,
        Math.floor(i / 3) % 2 === 1,
        Math.floor(i / 4) % 2 === 1,
      );
      const scale = 2 + Math.floor((i / FRAMES) * 4);
      const light = i < FRAMES - 6 ? 1 : (FRAMES - i) / 7;
      frames.push(Buffer.from("FRAME\n"), frameYuv(pose, scale, light));
    }
    const input = join(dir, "skeleton.y4m");
    writeFileSync(input, Buffer.concat(frames));
    execFileSync("vpxenc", [
      "--codec=vp8",
      "--good",
      "--cpu-used=0",
      "--threads=1",
      "--passes=1",
      "--end-usage=cq",
      "--cq-level=10",
      "--target-bitrate=400",
      "--quiet",
      "-o",
      path,
      input,
    ]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
