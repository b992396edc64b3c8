#!/usr/bin/env node
// First-load JavaScript per exported route: every script the route's HTML page
// loads before anything is clicked, summed raw, gzip (level 9) and brotli
// (quality 11, what the desktop host embeds). Also checks that no page loads the
// Markdown, math, highlighting or diagram code up front: those are meant to be
// fetched only when a message is first rendered.
//
//   node bench/web/first-load.mjs [export dir, default: out/ at the repository root] [--json]
//
// Exits 1 when heavy code is found in a first load.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const args = process.argv.slice(2);
const asJson = args.includes("--json");
const exportDir = path.resolve(args.find((a) => !a.startsWith("--")) ?? path.join(repoRoot, "out"));

// Text that survives minification and appears only in the named library.
export const HEAVY_CODE = {
  markdown: [/micromark/, /mdast-util-/, /"inlineCode"/],
  math: [/KaTeX parse error/, /\\\\displaystyle/],
  highlighting: [/hljs-/, /Language definition for/],
  diagrams: [/mermaidAPI/, /flowchart-v2/],
};

function htmlFiles(dir, base = dir) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== "_next") found.push(...htmlFiles(full, base));
    } else if (entry.name.endsWith(".html")) {
      found.push(path.relative(base, full));
    }
  }
  return found;
}

function routeOf(htmlPath) {
  const route = "/" + htmlPath.replace(/\\/g, "/").replace(/\.html$/, "");
  return route === "/index" ? "/" : route;
}

const sizeCache = new Map();
function chunkInfo(src) {
  if (!sizeCache.has(src)) {
    const bytes = fs.readFileSync(path.join(exportDir, src));
    const text = bytes.toString("utf8");
    const heavy = Object.entries(HEAVY_CODE)
      .filter(([, patterns]) => patterns.some((p) => p.test(text)))
      .map(([kind]) => kind);
    sizeCache.set(src, {
      raw: bytes.length,
      gzip: zlib.gzipSync(bytes, { level: 9 }).length,
      brotli: zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
      heavy,
    });
  }
  return sizeCache.get(src);
}

function measure(htmlPath) {
  const html = fs.readFileSync(path.join(exportDir, htmlPath), "utf8");
  // noModule scripts are polyfills only browsers without modules fetch.
  const tags = [...html.matchAll(/<script([^>]*)\ssrc="([^"]+\.js)"([^>]*)>/g)];
  const scripts = [...new Set(tags.filter((m) => !/nomodule/i.test(m[1] + m[3])).map((m) => m[2]))];
  const total = { route: routeOf(htmlPath), scripts: scripts.length, raw: 0, gzip: 0, brotli: 0, heavy: new Set() };
  for (const src of scripts) {
    const info = chunkInfo(src.split("?")[0]);
    total.raw += info.raw;
    total.gzip += info.gzip;
    total.brotli += info.brotli;
    info.heavy.forEach((kind) => total.heavy.add(`${kind} (${src})`));
  }
  return { ...total, heavy: [...total.heavy] };
}

if (!fs.existsSync(path.join(exportDir, "index.html"))) {
  console.error(`no export in ${exportDir}; build it first (npm run build in web/, or scripts/build.sh)`);
  process.exit(2);
}

const results = htmlFiles(exportDir).map(measure).sort((a, b) => a.route.localeCompare(b.route));
// The generated agent pages share one template; show them as one summarised row.
const generated = /^\/agent\/detail\//;
const listed = results.filter((r) => !generated.test(r.route));
const detail = results.filter((r) => generated.test(r.route));

if (asJson) {
  console.log(JSON.stringify(results, null, 2));
} else {
  const kb = (n) => (n / 1024).toFixed(1).padStart(7);
  console.log(`first-load JavaScript per route, from ${exportDir}`);
  console.log(`${"route".padEnd(28)} ${"scripts".padStart(7)} ${"raw KiB".padStart(8)} ${"gzip KiB".padStart(8)} ${"br KiB".padStart(7)}`);
  for (const r of listed) {
    console.log(`${r.route.padEnd(28)} ${String(r.scripts).padStart(7)} ${kb(r.raw)}  ${kb(r.gzip)} ${kb(r.brotli)}`);
  }
  if (detail.length > 0) {
    const max = detail.reduce((a, b) => (b.brotli > a.brotli ? b : a));
    console.log(`${`/agent/detail/* (${detail.length})`.padEnd(28)} ${String(max.scripts).padStart(7)} ${kb(max.raw)}  ${kb(max.gzip)} ${kb(max.brotli)}  (largest)`);
  }
  const shared = results.map((r) => r.brotli);
  console.log(`routes: ${results.length}; brotli first load min ${kb(Math.min(...shared)).trim()} KiB, max ${kb(Math.max(...shared)).trim()} KiB`);
}

// A check that no longer recognises the libraries could never fail: make sure each
// kind of heavy code is still found somewhere in the export (in its lazy chunks).
const chunkDir = path.join(exportDir, "_next/static/chunks");
const allChunks = fs.existsSync(chunkDir) ? fs.readdirSync(chunkDir).filter((f) => f.endsWith(".js")) : [];
const seen = new Set(allChunks.flatMap((f) => chunkInfo(`/_next/static/chunks/${f}`).heavy));
for (const kind of Object.keys(HEAVY_CODE)) {
  if (!seen.has(kind)) console.warn(`warning: no ${kind} code found anywhere in the export; its check proves nothing`);
}

const offenders = results.filter((r) => r.heavy.length > 0);
if (offenders.length > 0) {
  console.error("heavy code in a first load:");
  for (const r of offenders) console.error(`  ${r.route}: ${r.heavy.join(", ")}`);
  process.exitCode = 1;
} else if (!asJson) {
  console.log("no route loads Markdown, math, highlighting or diagram code up front");
}
