import path from "node:path";

// Benchmarks of front-end code: they import the modules of web/ by "@/", like its tests.
// (No import of vitest/config: this folder has no node_modules of its own.)
const web = path.resolve(__dirname, "../../web");

export default {
  root: web,
  resolve: { alias: { "@": web } },
  test: {
    environment: "node",
    benchmark: { include: [path.join(__dirname, "**/*.bench.ts")] },
  },
};
