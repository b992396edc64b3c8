// Benchmarks of export and share in Chromium, against the exported front end and the real
// local services (started here on the default ports, which must be free: run it inside a
// network namespace on a shared machine).
//
// 1. picture: a conversation of 200 messages (code, math, a table in every reply) is stored,
//    the exporter's picture preview is opened, and "download" renders the card to PNG; the
//    time from the click to the finished file and the peak JS heap (sampled every 50 ms
//    through the DevTools protocol) are printed, with the PNG's size.
// 2. square: 1,000 conversations are published, "/share" is loaded, and the time until the
//    first screen of cards is drawn is measured (the list draws only the cards near the
//    screen); then the page is scrolled to the end in 40 steps, one per frame, counting long
//    tasks and the median and worst frame. The floor, alternating with it run by run in the
//    same browser and measured by the same script: the same cards (title, picture, age,
//    views, comments, heart) of the same list as one plain static HTML page, all of them in
//    the page, scrolled by the window.
//
//   node bench/web/share.mjs [--ui-dir DIR] [--messages N] [--shares N] [--runs N] [--only picture|square] [--profile]
//
// --profile prints where the square's scrolling spends its time.
//
// Nothing here asserts: it measures and prints.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { launchChromium } from "../../web/e2e/lib/browser.mjs";
import { startServices } from "../../web/e2e/lib/services.mjs";
import { startStaticServer } from "../../web/e2e/lib/static-server.mjs";
import { startProfile } from "./lib/profile.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: args } = parseArgs({
  options: {
    "ui-dir": { type: "string", default: path.join(repoRoot, "out") },
    binary: { type: "string", default: path.join(repoRoot, "build/services/quorvel-services") },
    messages: { type: "string", default: "200" },
    shares: { type: "string", default: "1000" },
    runs: { type: "string", default: "3" },
    only: { type: "string" },
    profile: { type: "boolean", default: false },
  },
});

const reply = (i) =>
  `Answer ${i}: a **bold** point and $e^{i\\pi} + 1 = 0$.\n\n\`\`\`ts\nexport function f${i}(x: number) {\n  return x * ${i};\n}\n\`\`\`\n\n| n | square |\n|---|---|\n| ${i} | ${i * i} |\n| ${i + 1} | ${(i + 1) * (i + 1)} |`;

function storedConversation(count) {
  const messages = Array.from({ length: count }, (_, i) => ({
    id: `m${i}`,
    date: new Date().toLocaleString(),
    role: i % 2 === 0 ? "user" : "assistant",
    content: i % 2 === 0 ? `Question ${i}: how does this work?` : reply(i),
  }));
  const session = {
    id: "bench-session",
    topic: "bench",
    memoryPrompt: "",
    messages,
    stat: { tokenCount: 0, wordCount: 0, charCount: 0 },
    lastUpdate: Date.now(),
    lastSummarizeIndex: 0,
    mask: { id: "bench-agent", avatar: "gpt-bot", name: "bench", context: [], lang: "cn", builtin: false, createdAt: Date.now(), syncGlobalConfig: true },
  };
  return JSON.stringify({ state: { sessions: [session], currentSessionIndex: 0 }, version: 3.1 });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;

async function pictureRun(browser, ui, count) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN", acceptDownloads: true });
  await context.addInitScript((stored) => {
    if (!localStorage.getItem("chat-store")) localStorage.setItem("chat-store", stored);
  }, storedConversation(count));
  const page = await context.newPage();
  // A loaded machine needs far longer than the default 30 s to open 200 messages.
  page.setDefaultTimeout(300_000);
  await page.goto(`${ui}/chat`);
  await page.getByRole("button", { name: "导出聊天记录" }).click();
  await page.getByRole("tab", { name: /预览/ }).click();
  const card = page.getByTestId("export-card");
  await page.waitForFunction(
    (n) => {
      const node = document.querySelector("[data-testid=export-card]");
      return node && node.querySelectorAll(".markdown-body").length === n && !node.querySelector("[data-testid=markdown-loading]");
    },
    count,
    { timeout: 300_000 },
  );
  const cdp = await context.newCDPSession(page);
  let peak = 0;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      const { usedSize } = await cdp.send("Runtime.getHeapUsage");
      peak = Math.max(peak, usedSize);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  })();
  const before = (await cdp.send("Runtime.getHeapUsage")).usedSize;
  const size = await card.evaluate((node) => `${node.offsetWidth}×${node.offsetHeight} CSS px`);
  const started = Date.now();
  const download = page.waitForEvent("download", { timeout: 600_000 });
  await page.getByTestId("export-picture-download").click();
  const file = await (await download).path();
  const ms = Date.now() - started;
  sampling = false;
  await sampler;
  const bytes = readFileSync(file).length;
  await context.close();
  return { ms, peak, before, bytes, size };
}

/** Loads `address` (the square, or the floor's page) and scrolls its list; `profile` prints where the scrolling went. */
async function squareRun(browser, address, profile = false) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
  const page = await context.newPage();
  page.setDefaultTimeout(300_000);
  await page.addInitScript(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => list.getEntries().forEach((e) => window.__longTasks.push(e.duration))).observe({ type: "longtask", buffered: true });
  });
  const started = Date.now();
  await page.goto(address);
  // The first screen: cards drawn down to the bottom of the window (or all of a short list).
  await page.waitForFunction(
    (n) => {
      const cards = document.querySelectorAll("[data-testid=share-card]");
      return cards.length >= n || (cards.length > 0 && cards[cards.length - 1].getBoundingClientRect().bottom >= window.innerHeight);
    },
    Number(args.shares),
    { timeout: 300_000, polling: "raf" },
  );
  const firstRender = Date.now() - started;
  const loadTasks = await page.evaluate(() => window.__longTasks.splice(0));
  const probe = profile ? await startProfile(page) : undefined;
  const frames = await page.evaluate(async () => {
    const scroller = [...document.querySelectorAll("*")].find((el) => el.scrollHeight > el.clientHeight + 1000 && /(auto|scroll)/.test(getComputedStyle(el).overflowY)) ?? document.scrollingElement;
    const steps = 40;
    const end = scroller.scrollHeight - scroller.clientHeight;
    const times = [];
    let last = performance.now();
    for (let i = 1; i <= steps; i++) {
      scroller.scrollTop = (end * i) / steps;
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const now = performance.now();
      times.push(now - last);
      last = now;
    }
    return times;
  });
  const scrollTasks = await page.evaluate(() => window.__longTasks.splice(0));
  if (probe) console.log(`profile of the square's scrolling:\n${await probe.stop()}`);
  await context.close();
  return { firstRender, loadTasks, frames, scrollTasks };
}

/** The floor: the list's cards as one static page, with the product's picture and font stack. */
function floorPage(list, pictureUrl) {
  const escape = (text) => String(text).replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
  const cards = list.map((s) => `<article data-testid="share-card"><img src="${pictureUrl}" width="36" height="36" alt="">
<div><a href="/share/chat?id=${escape(s.id)}">${escape(s.title)}</a><p><a href="#">创建于 ${escape(s.createdAt)}</a> <a href="#">${s.views} 查看</a> <a href="#">${s.comments} 评论</a> <button>♡ ${s.saves}</button></p></div></article>`);
  return `<!doctype html><html lang="zh-Hans"><meta charset="utf-8"><style>
body { margin: 0; background: #f3f3f3; font: 14px -apple-system, BlinkMacSystemFont, "Segoe UI", "Noto Sans", "PingFang SC", "Microsoft YaHei", sans-serif; }
main { max-width: 768px; margin: 0 auto; padding: 16px; }
article { display: flex; gap: 12px; margin-bottom: 12px; padding: 16px; background: #fff; border: 1px solid #0001; border-radius: 12px; }
article img { border-radius: 50%; } p { font-size: 12px; opacity: .7; }
</style><main><h1>分享广场</h1><p>查看其他人分享的优秀会话</p>${cards.join("\n")}</main></html>`;
}

async function publishMany(chat, count) {
  for (let i = 0; i < count; i++) {
    const response = await fetch(`${chat}/public/share/conversations`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ avatar: null, title: `Shared conversation ${i}: a question of moderate length`, content: { items: [{ from: "human", value: `q${i}` }, { from: "gpt", value: `a${i}` }] } }),
    });
    if (!response.ok) throw new Error(`publish ${i}: ${response.status}`);
  }
}

const services = await startServices({ binary: args.binary, uiDir: args["ui-dir"], ports: { chat: 8170, objectStore: 8171, ui: 8172, inpaint: 8173, speech: 8174 } });
const browser = await launchChromium();
try {
  console.log(`machine: ${os.cpus().length} cores, load ${os.loadavg().map((l) => l.toFixed(1)).join(" ")}`);
  const runs = Number(args.runs);
  if (args.only !== "square") {
    const pictures = [];
    for (let i = 0; i < runs; i++) pictures.push(await pictureRun(browser, services.urls.ui, Number(args.messages)));
    const p = pictures[0];
    console.log(
      `picture export, ${args.messages} messages (card ${p.size}): median ${median(pictures.map((r) => r.ms))} ms ` +
        `(runs ${pictures.map((r) => r.ms).join(", ")}), peak JS heap ${mb(Math.max(...pictures.map((r) => r.peak)))} ` +
        `(before the export ${mb(p.before)}), PNG ${mb(p.bytes)}`,
    );
  }
  if (args.only !== "picture") {
    await publishMany(services.urls.chat, Number(args.shares));
    const list = await (await fetch(`${services.urls.chat}/public/share/conversations`)).json();
    const floorDir = mkdtempSync(path.join(os.tmpdir(), "quorvel-share-floor-"));
    writeFileSync(path.join(floorDir, "share.html"), floorPage(list, `${services.urls.ui}/Q.png`));
    const floorServer = await startStaticServer(floorDir, 8398);
    // Square and floor alternate, so that both meet the same load of a shared machine.
    const squares = [];
    const floors = [];
    for (let i = 0; i < runs; i++) {
      squares.push(await squareRun(browser, `${services.urls.ui}/share`, args.profile));
      floors.push(await squareRun(browser, `${floorServer.url}/share.html`));
    }
    await floorServer.stop();
    rmSync(floorDir, { recursive: true, force: true });
    const floorMedian = median(floors.flatMap((r) => r.frames));
    console.log(
      `floor (the same cards as static HTML): first render median ${median(floors.map((r) => r.firstRender))} ms ` +
        `(runs ${floors.map((r) => r.firstRender).join(", ")}); scrolling 40 frames: median frame ${floorMedian.toFixed(1)} ms, ` +
        `worst ${Math.max(...floors.map((r) => Math.max(...r.frames))).toFixed(1)} ms, long tasks ${floors.map((r) => r.scrollTasks.length).join("/")}`,
    );
    const worst = (r) => Math.max(...r.frames);
    console.log(
      `square, ${args.shares} conversations: first render median ${median(squares.map((r) => r.firstRender))} ms ` +
        `(runs ${squares.map((r) => r.firstRender).join(", ")}), long tasks while loading ${squares.map((r) => r.loadTasks.length).join("/")} ` +
        `(longest ${Math.round(Math.max(0, ...squares.flatMap((r) => r.loadTasks)))} ms); scrolling 40 frames: median frame ` +
        `${median(squares.flatMap((r) => r.frames)).toFixed(1)} ms, worst ${Math.max(...squares.map(worst)).toFixed(1)} ms, ` +
        `long tasks ${squares.map((r) => r.scrollTasks.length).join("/")}; ratio to the floor: first render ` +
        `${(median(squares.map((r) => r.firstRender)) / median(floors.map((r) => r.firstRender))).toFixed(2)}, median frame ` +
        `${(median(squares.flatMap((r) => r.frames)) / floorMedian).toFixed(2)}`,
    );
  }
} finally {
  await browser.close();
  await services.stop?.();
}
