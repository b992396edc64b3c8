// Loading a page of the app against a static page with the same fonts, in Chromium.
//
// For each route a fresh page is loaded (empty storage, as on a first start) and the page's
// own clock gives: the first contentful paint, and the time until the route's first screen is
// drawn and the main thread is free again (a task queued in the frame that drew it has run),
// which is when the page takes a click or a key. The floor is a static HTML page served the
// same way with the same font stack, a header, a paragraph of Chinese and English text and a
// text box; it is "ready" by the same rule once its box is drawn. Floor and routes alternate
// run by run, so that both meet the same load of a shared machine.
//
//   node bench/web/start.mjs [--ui-dir DIR] [--port N] [--runs N] [--routes /chat,/] [--profile ROUTE]
//
// --profile ROUTE prints where one load of ROUTE spends its time (trace events, functions).
// The pages find no services (nothing listens on the export's addresses inside a network
// namespace of its own), as in a first start whose services are still starting. Nothing here
// asserts: it measures and prints.
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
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
    port: { type: "string", default: "8396" },
    runs: { type: "string", default: "5" },
    routes: { type: "string", default: "/chat,/,/settings" },
    profile: { type: "string" },
  },
});

/** What shows that a route's first screen is there. */
const READY = {
  "/chat": '[data-testid="chat-input"]',
  "/": '[data-testid="agent-card"]',
  "/settings": '[data-testid="settings-theme"]',
  "/share": '[data-testid="share-square"]',
  "/knowledge": '[data-testid="knowledge"], [data-testid="knowledge-bases"]',
  "/generate": '[data-testid="generate"]',
  "/paint": '[data-testid="editor-empty"]',
  "/floor.html": "textarea",
};

const FLOOR = `<!doctype html><html lang="zh-Hans"><head><meta charset="utf-8"><title>Quorvel</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
body { margin: 0; background: #f3f3f3; color: #303030; font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", "Noto Sans", "PingFang SC", "Microsoft YaHei", sans-serif; }
header { height: 55px; display: flex; align-items: center; padding: 0 20px; background: #fff; border-bottom: 1px solid #0001; }
main { padding: 20px; font-size: 14px; }
textarea { width: 100%; height: 80px; font: inherit; }
</style></head><body>
<header>Quorvel 智能对话</header>
<main><p>有什么可以帮你的吗 — 新的聊天，智能助理，知识库，分享广场。How can I help you?</p>
<textarea placeholder="输入消息，Enter 发送"></textarea></main>
</body></html>`;

/** Marks, in the page, when the ready element is drawn and a task queued in that frame has run. */
function watchReady(selector) {
  window.__readyAt = undefined;
  let queued = false;
  const frame = () => {
    const node = document.querySelector(selector);
    if (!queued && node && node.getBoundingClientRect().height > 0) {
      queued = true;
      setTimeout(() => (window.__readyAt = performance.now()), 0);
      return;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function load(browser, url, selector, profile) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
  await context.addInitScript(watchReady, selector);
  const page = await context.newPage();
  const probe = profile ? await startProfile(page) : undefined;
  await page.goto(url);
  await page.waitForFunction(() => window.__readyAt !== undefined, null, { timeout: 120_000, polling: 50 });
  const figures = await page.evaluate(() => ({
    ready: window.__readyAt,
    fcp: performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN,
  }));
  if (probe) console.log(`profile of loading ${url}:\n${await probe.stop(25)}`);
  await context.close();
  return figures;
}

const floorDir = mkdtempSync(path.join(os.tmpdir(), "quorvel-start-floor-"));
writeFileSync(path.join(floorDir, "floor.html"), FLOOR);
const ui = await startStaticServer(args["ui-dir"], Number(args.port));
const floor = await startStaticServer(floorDir, Number(args.port) + 1);
const browser = await launchChromium();
try {
  if (args.profile) {
    await load(browser, `${ui.url}${args.profile}`, READY[args.profile], true);
  } else {
    const routes = args.routes.split(",");
    const results = new Map([["floor", []], ...routes.map((r) => [r, []])]);
    const loadBefore = os.loadavg()[0];
    for (let run = 0; run < Number(args.runs); run++) {
      results.get("floor").push(await load(browser, `${floor.url}/floor.html`, READY["/floor.html"]));
      for (const route of routes) results.get(route).push(await load(browser, `${ui.url}${route}`, READY[route]));
    }
    const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const floorReady = median(results.get("floor").map((r) => r.ready));
    console.log(`start, ${args.runs} runs each, alternating (load ${loadBefore.toFixed(1)} before, ${os.loadavg()[0].toFixed(1)} after):`);
    for (const [name, list] of results) {
      const ready = median(list.map((r) => r.ready));
      console.log(
        `  ${name.padEnd(10)} ready median ${ready.toFixed(0)} ms (${list.map((r) => r.ready.toFixed(0)).join(", ")}), ` +
          `first contentful paint median ${median(list.map((r) => r.fcp)).toFixed(0)} ms, ratio to the floor ${(ready / floorReady).toFixed(2)}`,
      );
    }
  }
} finally {
  await browser.close();
  await ui.stop();
  await floor.stop();
  rmSync(floorDir, { recursive: true, force: true });
}
