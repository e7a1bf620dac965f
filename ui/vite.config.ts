import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { overlayPagePlugin } from "./src/overlay/pagePlugin";

// The page is compiled into the host executable, so file names are stable (no content
// hashes) and the code targets the web engine that ships with Qt 6.4 (Chromium 102). The
// stream overlay, served by the local API, is built beside it into one file (overlay.html).
const TARGET = "chrome102";

export default defineConfig({
  plugins: [react(), overlayPagePlugin(TARGET)],
  build: {
    target: TARGET,
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        entryFileNames: "assets/[name].js",
        chunkFileNames: "assets/[name].js",
        assetFileNames: "assets/[name][extname]",
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    // Worker threads start quicker than the default child processes.
    pool: "threads",
  },
});
