// The knowledge page in Chromium with a base of 500 documents: the time from opening the base
// to the last row drawn, and the time a click on the size heading takes to re-sort the table.
//
//   node bench/web/knowledge-page.mjs [--ui-dir DIR] [--ui-port N] [--chat-port N]
//                                     [--documents N] [--runs N]
//
// An in-bench document service answers on --chat-port (default 8170, where the export looks
// for the chat service), so run it inside your own network namespace. Nothing here asserts.
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { launchChromium } from "../../web/e2e/lib/browser.mjs";
import { startStaticServer } from "../../web/e2e/lib/static-server.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: args } = parseArgs({
  options: {
    "ui-dir": { type: "string", default: path.join(repoRoot, "out") },
    "ui-port": { type: "string", default: "8395" },
    "chat-port": { type: "string", default: "8170" },
    documents: { type: "string", default: "500" },
    runs: { type: "string", default: "3" },
  },
});
const count = Number(args.documents);

function documents() {
  const types = ["pdf", "docx", "md", "txt", "doc"];
  return Array.from({ length: count }, (_, i) => ({
    id: `doc-${String(i).padStart(5, "0")}-bench-000`,
    name: `报告-${i}.${types[i % types.length]}`,
    type: types[i % types.length],
    path: `upload/report-${i}`,
    baseId: "bench-base",
    size: (i * 7919) % 5_000_000,
    status: i % 10 === 0 ? `loading:${i % 100}` : "indexed",
    updateAt: new Date(Date.UTC(2026, 11, 1) + i * 60_000).toISOString(),
  }));
}

function startDocumentService(port) {
  const list = JSON.stringify({ success: true, code: 200, result: documents() });
  const bases = JSON.stringify({ success: true, code: 200, result: [{ id: "bench-base", name: "Bench", builtin: false }] });
  const server = http.createServer((req, res) => {
    const cors = {
      "Access-Control-Allow-Origin": req.headers.origin ?? "*",
      "Access-Control-Allow-Headers": req.headers["access-control-request-headers"] ?? "*",
      "Access-Control-Allow-Methods": "GET, POST, DELETE, OPTIONS",
    };
    if (req.method === "OPTIONS") return res.writeHead(204, cors).end();
    req.resume();
    const json = { ...cors, "Content-Type": "application/json" };
    if (req.url.endsWith("/api/document/getBases")) return res.writeHead(200, json).end(bases);
    if (req.url.includes("/api/document/listDocuments/")) return res.writeHead(200, json).end(list);
    res.writeHead(200, json).end(JSON.stringify({ success: true, code: 200, result: [] }));
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

async function run(browser, baseUrl) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(() => {
    localStorage.setItem("access-control", JSON.stringify({ state: { username: "bench", token: "bench.token" }, version: 2 }));
  });
  const page = await context.newPage();
  await page.goto(`${baseUrl}/knowledge`);
  await page.getByTestId("knowledge-base").first().waitFor();
  const opened = await page.evaluate(async (expected) => {
    const start = performance.now();
    document.querySelector('[data-testid="knowledge-base"] button').click();
    while (document.querySelectorAll('[data-testid="knowledge-document"]').length < expected) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    return performance.now() - start;
  }, count);
  const sorted = await page.evaluate(async () => {
    const firstName = () => document.querySelector('[data-testid="knowledge-document"] button')?.textContent;
    const before = firstName();
    const start = performance.now();
    [...document.querySelectorAll("th button")].find((b) => b.textContent.startsWith("大小") || b.textContent.startsWith("Size")).click();
    while (firstName() === before) await new Promise((resolve) => requestAnimationFrame(resolve));
    await new Promise((resolve) => requestAnimationFrame(resolve));
    return performance.now() - start;
  });
  await context.close();
  return { opened, sorted };
}

const chat = await startDocumentService(Number(args["chat-port"]));
const ui = await startStaticServer(args["ui-dir"], Number(args["ui-port"]));
const browser = await launchChromium();
try {
  const results = [];
  for (let i = 0; i < Number(args.runs); i++) results.push(await run(browser, ui.url));
  const median = (key) => results.map((r) => r[key]).sort((a, b) => a - b)[Math.floor(results.length / 2)];
  console.log(`knowledge page, ${count} documents, ${results.length} runs (load ${os.loadavg()[0].toFixed(1)})`);
  console.log(`  open the base until every row is drawn: median ${median("opened").toFixed(0)} ms`);
  console.log(`  sort by size (one click):               median ${median("sorted").toFixed(0)} ms`);
} finally {
  await browser.close();
  await ui.stop();
  chat.close();
}
