// Draws the interface's pixel artwork into ui/assets/extras/: the mascot's three sprite
// sheets, the seasonal props and the skeleton video. Run: node tools/artwork/draw.mjs
// (the video needs vpxenc from Debian's vpx-tools). The outputs are committed.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { catSheet } from "./cat.mjs";
import { encodePng } from "./png.mjs";
import { writeSkeletonVideo } from "./skeleton.mjs";
import { gift, pumpkins, reindeerSheet, snowmanSheet, spider, tree } from "./props.mjs";

const out = join(dirname(fileURLToPath(import.meta.url)), "../../ui/assets/extras");
mkdirSync(out, { recursive: true });

function writePng(name, pixels) {
  writeFileSync(join(out, name), encodePng(pixels.width, pixels.height, pixels.rgba()));
  console.log(name);
}

for (const variant of ["plain", "witch", "santa"])
  writePng(`cat-${variant}.png`, catSheet(variant));
writePng("pumpkins.png", pumpkins());
writePng("spider.png", spider());
writePng("snowman.png", snowmanSheet());
writePng("reindeer.png", reindeerSheet());
writePng("gift.png", gift());
writePng("tree.png", tree());
writeSkeletonVideo(join(out, "skeleton.webm"));
console.log("skeleton.webm");
