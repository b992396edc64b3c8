// The knowledge page in Chromium with a base of 500 documents: the time from opening the base
// until its rows are drawn (all of them, or down to the bottom of the window), and the time a
// click on the size heading takes to re-sort the table.
// Beside it, alternating run by run in the same browser, the floor: a static page that reads
// the same list from the same service and writes the same rows as one plain HTML table,
// then re-sorts them by size by moving the rows.
//
//   node bench/web/knowledge-page.mjs [--ui-dir DIR] [--ui-port N] [--chat-port N]
//                                     [--documents N] [--runs N] [--profile]
//
// --profile prints where the page's open and sort spend their time.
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
import { startProfile } from "./lib/profile.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: args } = parseArgs({
  options: {
    "ui-dir": { type: "string", default: path.join(repoRoot, "out") },
    "ui-port": { type: "string", default: "8395" },
    "chat-port": { type: "string", default: "8170" },
    documents: { type: "string", default: "500" },
    runs: { type: "string", default: "3" },
    profile: { type: "boolean", default: false },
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

// The floor: the same rows, written as one HTML string by a plain script.
const FLOOR_PAGE = `<!doctype html><html lang="zh-Hans"><meta charset="utf-8"><style>
body { margin: 0; font: 14px -apple-system, BlinkMacSystemFont, "Segoe UI", "Noto Sans", "PingFang SC", "Microsoft YaHei", sans-serif; }
table { width: 100%; table-layout: fixed; border-collapse: collapse; } td, th { padding: 8px 8px 8px 0; text-align: left; }
</style><main style="height: 100vh; overflow: auto; padding: 20px; box-sizing: border-box"><table><thead><tr>
<th><button>名称</button></th><th><button>类型</button></th><th><button>大小</button></th><th><button>最后更新时间</button></th><th><button>状态</button></th><th></th>
</tr></thead><tbody></tbody></table></main>
<script>
const escape = (text) => String(text).replace(/[&<>"]/g, (c) => "&#" + c.charCodeAt(0) + ";");
const row = (d) => "<tr data-testid=knowledge-document><td><button>" + escape(d.name) + "</button></td><td>" + escape(d.type) + "</td><td>" +
  (d.size / 1024).toFixed(1) + " KB</td><td>" + escape(d.updateAt.slice(0, 16).replace("T", " ")) + "</td><td>" + escape(d.status) +
  "</td><td><button aria-label=删除>×</button></td></tr>";
window.openFloor = async () => {
  const list = (await (await fetch("/quorvel/api/document/listDocuments/bench-base")).json()).result;
  const body = document.querySelector("tbody");
  body.innerHTML = list.map(row).join("");
  body.querySelectorAll("tr").forEach((tr, i) => (tr.size = list[i].size));
};
window.sortFloor = () => {
  const body = document.querySelector("tbody");
  const rows = [...body.rows].sort((a, b) => b.size - a.size);
  body.append(...rows);
};
</script></html>`;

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
    if (req.url === "/floor.html") return res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(FLOOR_PAGE);
    if (req.url.endsWith("/api/document/getBases")) return res.writeHead(200, json).end(bases);
    if (req.url.includes("/api/document/listDocuments/")) return res.writeHead(200, json).end(list);
    res.writeHead(200, json).end(JSON.stringify({ success: true, code: 200, result: [] }));
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

// Drawn: every row, or rows down to the bottom of the window (a table that draws only the
// rows near the screen is done when the screen is full).
function screenFull(expected) {
  const rows = document.querySelectorAll('[data-testid="knowledge-document"]');
  return rows.length >= expected || (rows.length > 0 && rows[rows.length - 1].getBoundingClientRect().bottom >= window.innerHeight);
}

async function run(browser, baseUrl) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(`window.__screenFull = ${screenFull}`);
  await context.addInitScript(() => {
    localStorage.setItem("access-control", JSON.stringify({ state: { username: "bench", token: "bench.token" }, version: 2 }));
  });
  const page = await context.newPage();
  await page.goto(`${baseUrl}/knowledge`);
  await page.getByTestId("knowledge-base").first().waitFor();
  const probe = args.profile ? await startProfile(page) : undefined;
  const opened = await page.evaluate(async (expected) => {
    const start = performance.now();
    document.querySelector('[data-testid="knowledge-base"] button').click();
    while (!window.__screenFull(expected)) await new Promise((resolve) => requestAnimationFrame(resolve));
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
  if (probe) console.log(`profile of the open and the sort:\n${await probe.stop()}`);
  await context.close();
  return { opened, sorted };
}

async function floorRun(browser, chatUrl) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.addInitScript(`window.__screenFull = ${screenFull}`);
  await page.goto(`${chatUrl}/floor.html`);
  const opened = await page.evaluate(async (expected) => {
    const start = performance.now();
    await window.openFloor();
    while (!window.__screenFull(expected)) await new Promise((resolve) => requestAnimationFrame(resolve));
    await new Promise((resolve) => requestAnimationFrame(resolve));
    return performance.now() - start;
  }, count);
  const sorted = await page.evaluate(async () => {
    const start = performance.now();
    window.sortFloor();
    await new Promise((resolve) => requestAnimationFrame(resolve));
    await new Promise((resolve) => requestAnimationFrame(resolve));
    return performance.now() - start;
  });
  await page.close();
  return { opened, sorted };
}

const chat = await startDocumentService(Number(args["chat-port"]));
const ui = await startStaticServer(args["ui-dir"], Number(args["ui-port"]));
const browser = await launchChromium();
try {
  const loadBefore = os.loadavg()[0];
  // Page and floor alternate, so that both meet the same load of a shared machine.
  const results = [];
  const floors = [];
  for (let i = 0; i < Number(args.runs); i++) {
    results.push(await run(browser, ui.url));
    floors.push(await floorRun(browser, `http://127.0.0.1:${args["chat-port"]}`));
  }
  const median = (list, key) => list.map((r) => r[key]).sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const runsOf = (list, key) => list.map((r) => r[key].toFixed(0)).join(", ");
  console.log(`knowledge page, ${count} documents, ${results.length} runs (load ${loadBefore.toFixed(1)} before, ${os.loadavg()[0].toFixed(1)} after)`);
  for (const [key, what] of [["opened", "open the base until every row is drawn"], ["sorted", "sort by size (one click)"]]) {
    console.log(
      `  ${what}: page median ${median(results, key).toFixed(0)} ms (${runsOf(results, key)}), ` +
        `floor median ${median(floors, key).toFixed(0)} ms (${runsOf(floors, key)}), ratio ${(median(results, key) / median(floors, key)).toFixed(1)}`,
    );
  }
} finally {
  await browser.close();
  await ui.stop();
  chat.close();
}
