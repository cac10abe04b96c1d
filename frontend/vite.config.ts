import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { readFileSync } from "node:fs";

// The product's version: QM_VERSION when CMake builds the page (cmake/build_frontend.cmake);
// for Vitest and the dev server, which run without CMake, project() in ../CMakeLists.txt.
function productVersion(): string {
  if (process.env.QM_VERSION) return process.env.QM_VERSION;
  const cmakeLists = readFileSync(new URL("../CMakeLists.txt", import.meta.url), "utf8");
  const found = /project\(Quillmarsh VERSION ([0-9.]+)/.exec(cmakeLists);
  if (!found?.[1]) throw new Error("no version in project() of ../CMakeLists.txt");
  return found[1];
}

// The page is served offline from the executable (app://localhost/) and by the
// browser mode on 127.0.0.1, so every address stays relative and the build is
// one script plus one style sheet.
export default defineConfig({
  base: "./",
  plugins: [react(), tailwindcss()],
  define: { __QM_VERSION__: JSON.stringify(productVersion()) },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: 100_000,
    modulePreload: false,
    rolldownOptions: {
      input: "index.html",
      output: {
        codeSplitting: false,
        entryFileNames: "assets/index.js",
        assetFileNames: "assets/index[extname]",
      },
    },
  },
  server: { host: "127.0.0.1" },
  preview: { host: "127.0.0.1" },
  test: {
    environment: "jsdom",
    setupFiles: ["src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
