// A pixel grid of palette colours with the few shapes the artwork is drawn from.
// Colours are "#rrggbb" strings; null is transparent.

export class Pixels {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.cells = new Array(width * height).fill(null);
  }

  get(x, y) {
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return null;
    return this.cells[y * this.width + x];
  }

  set(x, y, colour) {
    x = Math.round(x);
    y = Math.round(y);
    if (x < 0 || y < 0 || x >= this.width || y >= this.height) return;
    this.cells[y * this.width + x] = colour;
  }

  rect(x, y, w, h, colour) {
    for (let j = 0; j < h; j++) for (let i = 0; i < w; i++) this.set(x + i, y + j, colour);
  }

  // Filled ellipse centred on (cx, cy); `shade(x, y)` may pick a colour per pixel.
  ellipse(cx, cy, rx, ry, colour) {
    for (let y = Math.floor(cy - ry); y <= Math.ceil(cy + ry); y++) {
      for (let x = Math.floor(cx - rx); x <= Math.ceil(cx + rx); x++) {
        const dx = (x - cx) / (rx + 0.3);
        const dy = (y - cy) / (ry + 0.3);
        if (dx * dx + dy * dy <= 1)
          this.set(x, y, typeof colour === "function" ? colour(x, y) : colour);
      }
    }
  }

  // Filled triangle (pixel centres inside the three points).
  triangle(a, b, c, colour) {
    const [minX, maxX] = [Math.min(a[0], b[0], c[0]), Math.max(a[0], b[0], c[0])];
    const [minY, maxY] = [Math.min(a[1], b[1], c[1]), Math.max(a[1], b[1], c[1])];
    const side = (p, q, r) => (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    for (let y = Math.floor(minY); y <= Math.ceil(maxY); y++) {
      for (let x = Math.floor(minX); x <= Math.ceil(maxX); x++) {
        const p = [x, y];
        const s1 = side(a, b, p);
        const s2 = side(b, c, p);
        const s3 = side(c, a, p);
        const neg = s1 < 0 || s2 < 0 || s3 < 0;
        const pos = s1 > 0 || s2 > 0 || s3 > 0;
        if (!(neg && pos)) this.set(x, y, colour);
      }
    }
  }

  line(x0, y0, x1, y1, colour) {
    const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0), 1);
    for (let i = 0; i <= steps; i++)
      this.set(x0 + ((x1 - x0) * i) / steps, y0 + ((y1 - y0) * i) / steps, colour);
  }

  // Rows of characters, one per pixel, looked up in `palette` (" " and "." stay clear).
  stamp(x, y, rows, palette) {
    rows.forEach((row, j) =>
      [...row].forEach((ch, i) => {
        if (palette[ch]) this.set(x + i, y + j, palette[ch]);
      }),
    );
  }

  // Draws a dark line around everything drawn so far (transparent pixels next to colour).
  outline(colour) {
    const edge = [];
    for (let y = 0; y < this.height; y++)
      for (let x = 0; x < this.width; x++)
        if (
          this.get(x, y) === null &&
          [
            [1, 0],
            [-1, 0],
            [0, 1],
            [0, -1],
          ].some(([dx, dy]) => this.get(x + dx, y + dy) !== null)
        )
          edge.push([x, y]);
    for (const [x, y] of edge) this.set(x, y, colour);
  }

  mirrored() {
    const out = new Pixels(this.width, this.height);
    for (let y = 0; y < this.height; y++)
      for (let x = 0; x < this.width; x++) out.set(this.width - 1 - x, y, this.get(x, y));
    return out;
  }

  // Copies `other` onto this grid with its top-left corner at (x, y).
  blit(other, x, y) {
    for (let j = 0; j < other.height; j++)
      for (let i = 0; i < other.width; i++) {
        const c = other.get(i, j);
        if (c !== null) this.set(x + i, y + j, c);
      }
  }

  rgba() {
    const out = new Uint8Array(this.width * this.height * 4);
    this.cells.forEach((c, i) => {
      if (c === null) return;
      out[i * 4] = parseInt(c.slice(1, 3), 16);
      out[i * 4 + 1] = parseInt(c.slice(3, 5), 16);
      out[i * 4 + 2] = parseInt(c.slice(5, 7), 16);
      out[i * 4 + 3] = 255;
    });
    return out;
  }
}

// Places frames side by side in one row.
export function sheet(frames) {
  const out = new Pixels(
    frames.reduce((w, f) => w + f.width, 0),
    Math.max(...frames.map((f) => f.height)),
  );
  let x = 0;
  for (const f of frames) {
    out.blit(f, x, 0);
    x += f.width;
  }
  return out;
}
