// Builds the stream overlay into one self-contained HTML file, dist/overlay.html, beside the
// page: its script bundled by esbuild (which Vite brings) and put inline, with a policy in
// the page that lets only that script run. The local API server serves the file.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";
import type { Plugin } from "vite";

const here = (name: string) => fileURLToPath(new URL(name, import.meta.url));

export async function overlayPage(target: string): Promise<string> {
  const bundle = await build({
    entryPoints: [here("./main.ts")],
    bundle: true,
    write: false,
    format: "iife",
    minify: true,
    target,
    legalComments: "none",
  });
  const script = bundle.outputFiles[0].text.trim();
  if (script.includes("</script")) throw new Error("overlay: the script would end its element");
  const hash = createHash("sha256").update(script).digest("base64");
  const policy =
    `default-src 'none'; script-src 'sha256-${hash}'; style-src 'unsafe-inline'; ` +
    "connect-src 'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'";
  const template = readFileSync(here("./overlay.html"), "utf8");
  const page = template
    .replace(
      "<!-- overlay:policy -->",
      `<meta http-equiv="Content-Security-Policy" content="${policy}" />`,
    )
    .replace("<!-- overlay:script -->", () => `<script>${script}</script>`);
  if (page === template) throw new Error("overlay: the template has no places to fill");
  return page;
}

export function overlayPagePlugin(target: string): Plugin {
  return {
    name: "trovik-overlay-page",
    apply: "build",
    async generateBundle() {
      this.emitFile({ type: "asset", fileName: "overlay.html", source: await overlayPage(target) });
    },
  };
}
