// The seasonal props: pumpkins, spider, snowman and reindeer frame sheets, gift, tree.
import { Pixels, sheet } from "./canvas.mjs";

const OUT = "#14110f";

function pumpkin(p, cx, bottom, rx, ry) {
  const cy = bottom - ry;
  p.ellipse(cx, cy, rx, ry, (x) =>
    Math.abs(x - cx) === Math.round(rx / 2) ? "#b8520f" : "#e8761e",
  );
  p.rect(cx, cy - ry - 2, 2, 2, "#4a7a2a");
  p.triangle(
    [cx - rx / 2 - 1, cy - 1],
    [cx - rx / 2 + 1, cy - 1],
    [cx - rx / 2, cy - 3],
    "#ffd35a",
  );
  p.triangle(
    [cx + rx / 2 - 1, cy - 1],
    [cx + rx / 2 + 1, cy - 1],
    [cx + rx / 2, cy - 3],
    "#ffd35a",
  );
  p.rect(cx - rx / 2, cy + 1, rx, 1, "#ffd35a");
  p.set(cx - 1, cy + 2, "#ffd35a");
  p.set(cx + 2, cy + 2, "#ffd35a");
}

export function pumpkins() {
  const p = new Pixels(44, 14);
  pumpkin(p, 7, 12, 6, 4.5);
  pumpkin(p, 21, 12, 5, 4);
  pumpkin(p, 35, 12, 6.5, 5);
  p.outline(OUT);
  return p;
}

export function spider() {
  const p = new Pixels(13, 10);
  for (const [y0, y1] of [
    [3, 1],
    [4, 4],
    [5, 7],
    [6, 9],
  ]) {
    p.line(5, y0, 1, y1, "#7a6a8a");
    p.line(7, y0, 11, y1, "#7a6a8a");
  }
  p.ellipse(6, 5, 2.5, 2.5, "#4a3e58");
  p.ellipse(6, 2, 1.5, 1.2, "#4a3e58");
  p.set(5, 2, "#ff4a4a");
  p.set(7, 2, "#ff4a4a");
  p.set(5, 4, "#8a7a9a");
  p.outline("#0a0a0e");
  return p;
}

// Snowman frames: resting, blinking, waving.
function snowman(blink, wave) {
  const p = new Pixels(18, 24);
  p.line(4, 13, 1, wave ? 8 : 15, "#6b4a2f");
  p.line(13, 13, 16, 15, "#6b4a2f");
  p.ellipse(8.5, 18, 5.5, 4.5, (x, y) => (x > 10 && y > 18 ? "#c9d6e3" : "#eef3f8"));
  p.ellipse(8.5, 10.5, 4, 3.5, (x, y) => (x > 10 && y > 11 ? "#c9d6e3" : "#eef3f8"));
  p.ellipse(8.5, 4.5, 3, 2.7, "#eef3f8");
  p.rect(5, 7, 8, 1, "#d63a3a");
  p.rect(10, 8, 2, 3, "#d63a3a");
  p.rect(6, 0, 6, 2, "#1b1d24");
  p.rect(5, 2, 8, 1, "#1b1d24");
  if (blink) {
    p.rect(7, 4, 1, 1, "#1b1d24");
    p.rect(10, 4, 1, 1, "#1b1d24");
  } else {
    p.rect(7, 3, 1, 2, "#1b1d24");
    p.rect(10, 3, 1, 2, "#1b1d24");
  }
  p.set(9, 5, "#f08a2a");
  p.set(10, 5, "#f08a2a");
  for (const y of [10, 12, 17]) p.set(8, y, "#1b1d24");
  p.outline("#5a6070");
  return p;
}

export function snowmanSheet() {
  return sheet([snowman(false, false), snowman(true, false), snowman(false, true)]);
}

// Reindeer frames: standing, nose glowing, head down nibbling.
function reindeer(glow, graze) {
  const p = new Pixels(24, 22);
  const hy = graze ? 13 : 7;
  for (const x of [7, 10, 16, 19]) p.rect(x, 15, 2, 5, "#6e4428");
  p.ellipse(13, 13, 8, 3.5, "#8a5a36");
  p.ellipse(13, 14.5, 5, 1.2, "#c8955f");
  p.set(21, 11, "#c8955f");
  p.line(7, 12, 5, hy + 2, "#8a5a36");
  p.line(8, 12, 6, hy + 2, "#8a5a36");
  p.ellipse(4, hy + 1, 2.5, 2, "#8a5a36");
  p.line(4, hy - 1, 3, hy - 5, "#d9c29a");
  p.line(3, hy - 3, 1, hy - 4, "#d9c29a");
  p.line(5, hy - 1, 7, hy - 5, "#d9c29a");
  p.line(6, hy - 3, 8, hy - 3, "#d9c29a");
  p.set(4, hy, "#14110f");
  p.set(1, hy + 2, glow ? "#ff8a8a" : "#e82c2c");
  p.set(1, hy + 1, glow ? "#ff8a8a" : "#e82c2c");
  p.outline("#2a1a10");
  if (glow) p.set(0, hy + 1, "#ffb0b0");
  return p;
}

export function reindeerSheet() {
  return sheet([reindeer(false, false), reindeer(true, false), reindeer(false, true)]);
}

export function gift() {
  const p = new Pixels(14, 14);
  p.rect(1, 5, 12, 8, "#d63a3a");
  p.rect(0, 4, 14, 3, "#e04848");
  p.rect(6, 4, 2, 9, "#f2b950");
  p.rect(0, 5, 14, 1, "#f2b950");
  p.ellipse(4.5, 2.3, 2, 1.3, "#f2b950");
  p.ellipse(9.5, 2.3, 2, 1.3, "#f2b950");
  p.set(4, 2, "#d98c2a");
  p.set(10, 2, "#d98c2a");
  p.outline("#3a1414");
  return p;
}

export function tree() {
  const p = new Pixels(14, 17);
  p.rect(6, 13, 2, 3, "#6b4a2f");
  p.triangle([1, 13], [13, 13], [7, 6], "#226b39");
  p.triangle([2, 9], [12, 9], [7, 3], "#2f8a4a");
  p.triangle([4, 5], [10, 5], [7, 1], "#2f8a4a");
  for (const [x, y, c] of [
    [4, 11, "#f0a93a"],
    [9, 12, "#d63a3a"],
    [6, 7, "#e8c074"],
    [9, 8, "#d63a3a"],
  ])
    p.set(x, y, c);
  p.set(7, 0, "#f2b950");
  p.outline("#0f2414");
  return p;
}
