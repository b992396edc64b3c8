// The import rules of ARCHITECTURE.md: app → components → stores → clients → lib (with the
// interface texts in locales/ beside lib), and no cycle. Type imports count: a cycle of types
// is still a knot a reader has to untie. Requests leave from clients/ only, and components
// reach them through stores.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

const root = __dirname;
const LAYERS = ["lib", "clients", "stores", "components", "app"] as const;
// The interface texts sit with lib: anything may read them, they read nothing above lib.
const FOLDERS = [...LAYERS, "locales"] as const;
const rank = (file: string) => {
  const folder = file.split(path.sep)[0];
  return folder === "locales" ? 0 : LAYERS.indexOf(folder as (typeof LAYERS)[number]);
};

function sources(): string[] {
  const found: string[] = [];
  const walk = (dir: string) => {
    for (const entry of fs.readdirSync(path.join(root, dir), { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      // Fixtures are shared by the tests of several layers, so they keep the arrows too.
      else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) found.push(file);
    }
  };
  FOLDERS.forEach(walk);
  return found;
}

function resolve(from: string, spec: string): string | undefined {
  let base: string;
  if (spec.startsWith("@/")) base = spec.slice(2);
  else if (spec.startsWith(".")) base = path.join(path.dirname(from), spec);
  else return undefined;
  return [`${base}.ts`, `${base}.tsx`, path.join(base, "index.ts"), path.join(base, "index.tsx")].find((candidate) =>
    fs.existsSync(path.join(root, candidate)),
  );
}

const read = (file: string) => fs.readFileSync(path.join(root, file), "utf8");

function importGraph(): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const file of sources()) {
    const specs = [...read(file).matchAll(/(?:import|export)\s[^'"]*?from\s+["']([^"']+)["']|import\(["']([^"']+)["']\)/g)].map(
      (m) => m[1] ?? m[2],
    );
    graph.set(file, specs.map((spec) => resolve(file, spec)).filter((dep): dep is string => dep !== undefined));
  }
  return graph;
}

/** The files `file` imports for use at run time (type-only imports left out). */
function runtimeImports(file: string): string[] {
  const found = [...read(file).matchAll(/^\s*(?:import|export)\s+(?!type\s)([^'"]*?)\s*from\s+["']([^"']+)["']|import\(["']([^"']+)["']\)/gm)];
  return found
    // `import { type A, type B } from …` brings in nothing at run time either.
    .filter((m) => m[3] !== undefined || !/^\{(\s*type\s+[^,}]+,?)+\s*\}$/.test((m[1] ?? "").trim()))
    .map((m) => resolve(file, m[2] ?? m[3]))
    .filter((dep): dep is string => dep !== undefined);
}

/** Where a source calls the global fetch (not a method called fetch, nor a word in a comment). */
function fetchCalls(file: string): number[] {
  return read(file)
    .split("\n")
    .flatMap((line, index) => (/(?<![.\w])fetch\(/.test(line.replace(/\/\/.*$/, "")) ? [index + 1] : []));
}

function cycles(graph: Map<string, string[]>): string[][] {
  let next = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const found: string[][] = [];
  const visit = (v: string) => {
    index.set(v, next);
    low.set(v, next++);
    stack.push(v);
    for (const w of graph.get(v) ?? []) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v)!, low.get(w)!));
      } else if (stack.includes(w)) low.set(v, Math.min(low.get(v)!, index.get(w)!));
    }
    if (low.get(v) === index.get(v)) {
      const component: string[] = [];
      let w: string;
      do {
        w = stack.pop()!;
        component.push(w);
      } while (w !== v);
      if (component.length > 1 || (graph.get(v) ?? []).includes(v)) found.push(component.sort());
    }
  };
  for (const v of graph.keys()) if (!index.has(v)) visit(v);
  return found;
}

describe("the front end's imports", () => {
  const graph = importGraph();

  it("run one way: app → components → stores → clients → lib", () => {
    const against = [...graph].flatMap(([file, deps]) =>
      deps.filter((dep) => rank(dep) > rank(file)).map((dep) => `${file} → ${dep}`),
    );
    expect(against).toEqual([]);
  });

  it("form no cycle", () => {
    expect(cycles(graph)).toEqual([]);
  });

  it("leave components reaching the services through stores only, never a client at run time", () => {
    const files = [...graph.keys()].filter((file) => file.startsWith(`components${path.sep}`) || file.startsWith(`app${path.sep}`));
    const calls = files.flatMap((file) => runtimeImports(file).filter((dep) => dep.startsWith(`clients${path.sep}`)).map((dep) => `${file} → ${dep}`));
    expect(calls).toEqual([]);
  });
});

describe("requests", () => {
  it("are made with fetch in clients/ only", () => {
    const outside = sources()
      .filter((file) => !file.startsWith(`clients${path.sep}`) && !/\.fixture\.tsx?$/.test(file))
      .flatMap((file) => fetchCalls(file).map((line) => `${file}:${line}`));
    expect(outside).toEqual([]);
  });
});
