// The mascot: twelve 32 × 36 frames (awake, left1, left2, right1, right2, sleep1, sleep2,
// sit, yawn, wash, scratch1, scratch2), plain or with a witch or Santa hat.
import { Pixels, sheet } from "./canvas.mjs";

export const FRAME_W = 32;
export const FRAME_H = 36;

const C = {
  out: "#2b1a12",
  fur: "#e39a48",
  stripe: "#bf6f2a",
  light: "#f6d2a0",
  eye: "#34d399",
  nose: "#f08a9a",
  mouth: "#8c2f3a",
  earIn: "#f3a6a0",
  witch: "#3b2450",
  witchDark: "#241433",
  band: "#f0a93a",
  santa: "#d63a3a",
  santaDark: "#a82a2a",
  trim: "#f2f2f2",
};

const tabby = (every, from) => (x, y) => (x % every === 0 && y < from ? C.stripe : C.fur);

// Sitting, seen from the front; `face` draws the eyes and mouth, `extra` a paw or leg.
function sitting(face, extra) {
  const p = new Pixels(FRAME_W, FRAME_H);
  p.ellipse(24, 32.5, 3, 1.5, C.fur); // tail curled beside the body
  p.ellipse(26.5, 29, 1.4, 3, C.fur);
  p.set(26, 26, C.stripe);
  p.ellipse(16, 28, 7, 6.5, (x, y) =>
    x % 4 === 0 && Math.abs(x - 16) > 2 && y < 32 ? C.stripe : C.fur,
  );
  p.ellipse(16, 29, 3.2, 4.5, C.light);
  p.rect(12, 33, 3, 2, C.light);
  p.rect(17, 33, 3, 2, C.light);
  p.triangle([10, 15], [11, 7], [15, 12], C.fur);
  p.triangle([22, 15], [21, 7], [17, 12], C.fur);
  p.triangle([11.5, 12], [11.5, 9.5], [13, 12], C.earIn);
  p.triangle([20.5, 12], [20.5, 9.5], [19, 12], C.earIn);
  p.ellipse(16, 17, 6.5, 5.2, C.fur);
  for (const [x, y] of [
    [15, 12],
    [17, 12],
    [16, 13],
    [10, 17],
    [22, 17],
  ])
    p.set(x, y, C.stripe);
  p.ellipse(16, 20, 2.6, 1.4, C.light);
  p.set(16, 19, C.nose);
  face(p);
  if (extra) extra(p);
  return { p, hat: [16, 12] };
}

const openEyes = (tall) => (p) => {
  p.rect(12, tall ? 14 : 15, 2, tall ? 3 : 2, C.eye);
  p.rect(19, tall ? 14 : 15, 2, tall ? 3 : 2, C.eye);
  p.set(13, 16, C.out);
  p.set(19, 16, C.out);
};
const sleepyEyes = (p) => {
  p.rect(12, 15, 2, 1, C.stripe);
  p.rect(19, 15, 2, 1, C.stripe);
  p.rect(12, 16, 2, 1, C.eye);
  p.rect(19, 16, 2, 1, C.eye);
};
const closedEyes = (p) => {
  p.rect(12, 16, 2, 1, C.out);
  p.rect(19, 16, 2, 1, C.out);
};

const FRONT = {
  awake: () => sitting(openEyes(true)),
  sit: () => sitting(sleepyEyes),
  yawn: () =>
    sitting((p) => {
      closedEyes(p);
      p.rect(15, 20, 3, 2, C.mouth);
      p.set(16, 21, C.nose);
    }),
  wash: () =>
    sitting(closedEyes, (p) => {
      p.ellipse(20, 24, 1.5, 3, C.fur);
      p.ellipse(19.5, 20, 1.6, 2, C.light);
      p.set(17, 21, C.nose);
    }),
  scratch1: () =>
    sitting(closedEyes, (p) => {
      p.ellipse(24, 25, 2, 3.5, C.fur);
      p.ellipse(24, 20.5, 1.5, 1.5, C.light);
    }),
  scratch2: () =>
    sitting(closedEyes, (p) => {
      p.ellipse(24, 26, 2, 3.5, C.fur);
      p.ellipse(24.5, 22.5, 1.5, 1.5, C.light);
    }),
};

// Walking, seen from the side, facing left; `legs` are the four legs' x positions.
function walkingLeft(legs) {
  const p = new Pixels(FRAME_W, FRAME_H);
  p.ellipse(26.5, 23.5, 1.3, 3, C.fur);
  p.ellipse(28, 19.5, 1.3, 2.3, C.fur);
  p.set(28, 18, C.stripe);
  for (const x of legs) {
    p.rect(x, 29, 2, 5, C.fur);
    p.rect(x, 34, 2, 1, C.light);
  }
  p.ellipse(17, 26, 8.5, 4.5, tabby(3, 27));
  p.ellipse(17, 28.6, 6, 1.3, C.light);
  p.triangle([4, 19], [5, 13], [8.5, 17], C.fur);
  p.triangle([8, 17], [10, 13], [12.5, 18], C.fur);
  p.set(5, 16, C.earIn);
  p.set(10, 16, C.earIn);
  p.ellipse(8, 21, 5, 4.3, C.fur);
  p.set(8, 17, C.stripe);
  p.set(10, 18, C.stripe);
  p.ellipse(5, 23, 2, 1.2, C.light);
  p.rect(5, 20, 2, 2, C.eye);
  p.set(5, 21, C.out);
  p.set(3, 22, C.nose);
  return { p, hat: [8, 16] };
}

// Curled up asleep, head on its paws; `breath` lifts the back by half a pixel.
function sleeping(breath) {
  const p = new Pixels(FRAME_W, FRAME_H);
  p.ellipse(17, 30, 10.5, 4.5 + breath, tabby(3, 31));
  p.ellipse(16, 33.6, 9, 1, C.stripe); // tail wrapped along the front
  p.ellipse(16, 33.6, 8, 0.6, C.fur);
  p.triangle([5, 28], [6, 22], [9.5, 26], C.fur);
  p.triangle([9, 26], [11, 22], [13.5, 27], C.fur);
  p.set(6, 25, C.earIn);
  p.set(11, 25, C.earIn);
  p.ellipse(9, 29, 5, 4, C.fur);
  p.ellipse(8.5, 31.2, 2, 1.1, C.light);
  p.rect(6, 29, 2, 1, C.out);
  p.rect(10, 29, 2, 1, C.out);
  p.set(8, 30, C.nose);
  return { p, hat: [9, 25] };
}

function witchHat(p, [x, y]) {
  p.rect(x - 6, y - 1, 13, 2, C.witchDark);
  p.triangle([x - 3.5, y - 2], [x + 3.5, y - 2], [x + 1, y - 10], C.witch);
  p.rect(x - 3, y - 3, 7, 2, C.band);
  p.set(x + 2, y - 10, C.witch);
  p.set(x + 3, y - 10, C.witch);
  p.set(x + 4, y - 9, C.witch);
}

function santaHat(p, [x, y]) {
  p.triangle([x - 4, y - 3], [x + 4, y - 3], [x + 4, y - 9], C.santa);
  p.ellipse(x + 5.5, y - 7.5, 1.5, 1.2, C.santaDark);
  p.rect(x - 5, y - 2, 11, 2, C.trim);
  p.ellipse(x + 7, y - 5.5, 1.5, 1.5, C.trim);
}

const HATS = { plain: null, witch: witchHat, santa: santaHat };

function finish({ p, hat }, drawHat) {
  p.outline(C.out);
  if (drawHat) {
    drawHat(p, hat);
    p.outline(C.out);
  }
  return p;
}

// The sheet for one variant ("plain", "witch" or "santa"), frames in sheet order.
export function catSheet(variant) {
  const hat = HATS[variant];
  const left1 = finish(walkingLeft([8, 12, 19, 23]), hat);
  const left2 = finish(walkingLeft([10, 11, 21, 22]), hat);
  return sheet([
    finish(FRONT.awake(), hat),
    left1,
    left2,
    left1.mirrored(),
    left2.mirrored(),
    finish(sleeping(0), hat),
    finish(sleeping(0.6), hat),
    finish(FRONT.sit(), hat),
    finish(FRONT.yawn(), hat),
    finish(FRONT.wash(), hat),
    finish(FRONT.scratch1(), hat),
    finish(FRONT.scratch2(), hat),
  ]);
}
