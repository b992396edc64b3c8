// Benchmarks of the painting screen ("/generate") in Chromium, against an in-bench
// painting proxy and object store on the export's default addresses (127.0.0.1:8170 and
// :8171; run it inside a network namespace on a shared machine).
//
//   node bench/web/generate-screen.mjs [--ui-dir DIR] [--port N] [--searches N]
//
// 1. First load: time until the prompt builder shows its random tags, the scripts
//    transferred, and how often the tag dictionary's chunk is fetched while the tag
//    dialog runs N searches (it should be fetched once, before the first search).
// 2. Scrolling (after 120 idle frames, which show what the machine itself costs): the history is ten pages of 50 groups with two pictures each (1,000
//    pictures); the output list is scrolled to the end and back in steps of 600 px,
//    one step per frame. Reports frames over 50 ms, the worst frame and long tasks.
//    The floor, scrolled by the same script in the same browser, alternating with the
//    screen run by run: the same 500 groups (date line, prompt, two pictures in the same
//    grid) as plain static HTML, every picture in the page, in a box of the list's size.
//
//   --profile prints where the screen's scrolling time goes (trace events and functions).
//
// Nothing here asserts: it measures and prints.
import { createServer } from "node:http";
import os from "node:os";
import path from "node:path";
import { deflateSync, crc32 } from "node:zlib";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { launchChromium } from "../../web/e2e/lib/browser.mjs";
import { startStaticServer } from "../../web/e2e/lib/static-server.mjs";
import { startProfile } from "./lib/profile.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: args } = parseArgs({
  options: {
    "ui-dir": { type: "string", default: path.join(repoRoot, "out") },
    port: { type: "string", default: "8394" },
    searches: { type: "string", default: "10" },
    runs: { type: "string", default: "3" },
    profile: { type: "boolean", default: false },
    only: { type: "string" },
  },
});

/** A solid-colour RGB PNG of w × h. */
function png(w, h, [r, g, b]) {
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header[8] = 8;
  header[9] = 2;
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(w * 3).map((_, i) => [r, g, b][i % 3])]);
  const raw = Buffer.concat(Array.from({ length: h }, () => row));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

const PICTURES = [png(256, 256, [40, 120, 200]), png(256, 256, [200, 90, 60])];
const GROUPS_PER_PAGE = 50;
let pictureFetches = 0;

function historyPage(pageNum) {
  if (pageNum >= 10) return [];
  return Array.from({ length: GROUPS_PER_PAGE }, (_, g) => {
    const n = pageNum * GROUPS_PER_PAGE + g;
    const createdAt = new Date(Date.UTC(2026, 10, 1) - n * 3_600_000).toISOString();
    return {
      id: `g${n}`,
      images: [0, 1].map((i) => ({
        id: `${n}${i}`, path: `bench/${i}.png`, createdAt, prompt: `bench picture ${n}`, tags: null,
        cfgScale: 7, steps: 20, seed: n, model: "bench", width: 256, height: 256,
      })),
    };
  });
}

/** The floor: every group of the history as plain HTML, in a box the size of the output list. */
let floorBox = { width: 1000, height: 800 };
function floorPage() {
  const groups = [];
  for (let page = 0; page < 10; page++) {
    for (const group of historyPage(page)) {
      const tiles = group.images.map((i) => `<img src="/${i.path}" width="256" height="256" alt="${i.prompt}">`).join("");
      groups.push(`<section><p class="date">${new Date(group.images[0].createdAt).toLocaleString("en")}</p><p>${group.images[0].prompt}</p><div class="grid">${tiles}</div></section>`);
    }
  }
  return `<!doctype html><html lang="zh-Hans"><meta charset="utf-8"><style>
body { margin: 0; font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", "Noto Sans", "PingFang SC", "Microsoft YaHei", sans-serif; }
#list { width: ${floorBox.width}px; height: ${floorBox.height}px; overflow-y: auto; padding: 16px 16px 0 48px; box-sizing: border-box; }
section { padding-bottom: 16px; font-size: 14px; }
.date { font-size: 12px; opacity: 0.6; text-align: center; }
.grid { display: grid; grid-template-columns: repeat(4, 1fr); gap: 8px; }
.grid img { width: 100%; height: auto; border-radius: 10px; }
</style><div id="list" data-testid="output-list">${groups.join("")}</div></html>`;
}

function startFakeServices() {
  const cors = { "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Headers": "Content-Type", "Access-Control-Allow-Methods": "GET, POST" };
  const chat = createServer((req, res) => {
    let text = "";
    req.on("data", (c) => (text += c));
    req.on("end", () => {
      if (req.method === "OPTIONS") return res.writeHead(204, cors).end();
      const json = (value) => res.writeHead(200, { ...cors, "Content-Type": "application/json" }).end(JSON.stringify(value));
      if (req.url.endsWith("/getHistoryImages")) return json(historyPage(JSON.parse(text).pageNum));
      if (req.url.endsWith("/sd-models")) return json([{ title: "bench", model_name: "bench" }]);
      if (req.url.endsWith("/samplers")) return json([{ name: "Euler" }]);
      if (req.url.endsWith("/options")) return json({ sd_model_checkpoint: "bench" });
      res.writeHead(404, cors).end();
    });
  });
  const objects = createServer((req, res) => {
    if (req.url === "/floor.html") return res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(floorPage());
    pictureFetches++;
    const picture = PICTURES[req.url.endsWith("1.png") ? 1 : 0];
    res.writeHead(200, { ...cors, "Content-Type": "image/png" }).end(picture);
  });
  return Promise.all([
    new Promise((resolve) => chat.listen(8170, "127.0.0.1", resolve)),
    new Promise((resolve) => objects.listen(8171, "127.0.0.1", resolve)),
  ]).then(() => () => Promise.all([chat, objects].map((s) => new Promise((r) => s.close(r)))));
}

async function firstLoad(browser, baseUrl) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
  const page = await context.newPage();
  const scripts = [];
  page.on("response", async (response) => {
    if (response.request().resourceType() !== "script") return;
    const body = await response.body().catch(() => Buffer.alloc(0));
    scripts.push({ url: response.url(), bytes: body.length, dictionary: body.includes("best quality,masterpiece") });
  });
  const started = Date.now();
  await page.goto(`${baseUrl}/generate`);
  await page.getByTestId("selected-tags").locator("button").first().waitFor({ timeout: 120_000 });
  const tagsShownMs = Date.now() - started;
  const beforeSearch = scripts.length;
  await page.getByRole("button", { name: "通过标签选择" }).click();
  const search = page.getByRole("searchbox", { name: "搜索标签" });
  const searchTimes = [];
  for (let i = 0; i < Number(args.searches); i++) {
    const query = ["hair", "裙", "smile", "蓝色", "knight"][i % 5];
    const t0 = Date.now();
    await search.fill(query);
    await page.getByTestId("tag-matches").waitFor();
    searchTimes.push(Date.now() - t0);
    await search.fill("");
    await page.getByTestId("tag-matches").waitFor({ state: "detached" });
  }
  const dictionaryFetches = scripts.filter((s) => s.dictionary).length;
  console.log(
    `first load: tags shown after ${tagsShownMs} ms; ${beforeSearch} scripts, ${(scripts.slice(0, beforeSearch).reduce((a, s) => a + s.bytes, 0) / 1024).toFixed(0)} KiB; ` +
      `dictionary chunk fetched ${dictionaryFetches}x across ${searchTimes.length} searches (scripts fetched during searches: ${scripts.length - beforeSearch}); ` +
      `search to matches (incl. the 300 ms wait): median ${searchTimes.sort((a, b) => a - b)[Math.floor(searchTimes.length / 2)]} ms`,
  );
  await context.close();
}

/** 120 idle frames, then the list scrolled to its end and back, 600 px per frame. */
function scrollFrames(page) {
  return page.evaluate(async () => {
    const el = document.querySelector('[data-testid="output-list"]');
    // The same page idle for as many frames: what the machine itself costs.
    const idle = [];
    await new Promise((resolve) => {
      let last = performance.now();
      const tick = (now) => {
        idle.push(now - last);
        last = now;
        if (idle.length < 120) requestAnimationFrame(tick);
        else resolve();
      };
      requestAnimationFrame(tick);
    });
    const longTasks = [];
    const observer = new PerformanceObserver((l) => l.getEntries().forEach((e) => longTasks.push(e.duration)));
    observer.observe({ type: "longtask" });
    const frames = [];
    await new Promise((resolve) => {
      let last = performance.now();
      let direction = 1;
      const step = (now) => {
        frames.push(now - last);
        last = now;
        el.scrollTop += direction * 600;
        if (direction === 1 && el.scrollTop + el.clientHeight >= el.scrollHeight - 1) direction = -1;
        if (direction === -1 && el.scrollTop <= 0) return resolve();
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    observer.disconnect();
    return {
      pictures: el.querySelectorAll("img").length,
      frames: frames.length,
      over50: frames.filter((f) => f > 50).length,
      worstMs: Math.round(Math.max(...frames)),
      medianMs: Math.round(frames.sort((a, b) => a - b)[Math.floor(frames.length / 2)]),
      longTasks: longTasks.length,
      scrollHeight: el.scrollHeight,
      idleOver50: idle.filter((f) => f > 50).length,
      idleFrames: idle.length,
      idleMedianMs: Math.round(idle.sort((a, b) => a - b)[Math.floor(idle.length / 2)]),
    };
  });
}

async function scrolling(browser, baseUrl) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
  await context.addInitScript(() => localStorage.setItem("historyImagesCount", "50"));
  const page = await context.newPage();
  await page.goto(`${baseUrl}/generate`);
  const list = page.getByTestId("output-list");
  await list.waitFor({ timeout: 120_000 });
  // Scroll down until all ten pages are in (the list asks for the next page near its end).
  pictureFetches = 0;
  let stable = 0;
  for (let last = -1; stable < 10 && pictureFetches < 1000; ) {
    await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await page.waitForTimeout(300);
    stable = pictureFetches === last ? stable + 1 : 0;
    last = pictureFetches;
  }
  await page.waitForTimeout(1000);
  await list.evaluate((el) => (el.scrollTop = 0));
  await page.waitForTimeout(1000);
  const box = await list.boundingBox();
  floorBox = { width: Math.round(box.width), height: Math.round(box.height) };
  const probe = args.profile ? await startProfile(page) : undefined;
  const result = await scrollFrames(page);
  if (probe) console.log(`profile of the screen's scrolling:\n${await probe.stop()}`);
  console.log(`  screen: ${pictureFetches} pictures fetched: ${JSON.stringify(result)}`);
  await context.close();
  return result;
}

async function floorScrolling(browser, objectsUrl) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
  const page = await context.newPage();
  await page.goto(`${objectsUrl}/floor.html`, { waitUntil: "load" });
  await page.waitForTimeout(1000);
  const probe = args.profile ? await startProfile(page) : undefined;
  const result = await scrollFrames(page);
  if (probe) console.log(`profile of the floor's scrolling:\n${await probe.stop()}`);
  console.log(`  floor (static HTML): ${JSON.stringify(result)}`);
  await context.close();
  return result;
}

const stopServices = await startFakeServices();
const server = await startStaticServer(args["ui-dir"], Number(args.port));
const browser = await launchChromium();
try {
  console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(" ")}`);
  if (args.only !== "scroll") await firstLoad(browser, server.url);
  if (args.only !== "load") {
    // Screen and floor alternate, so that both meet the same load of a shared machine.
    const screen = [];
    const floor = [];
    for (let run = 0; run < Number(args.runs); run++) {
      console.log(`scrolling, run ${run + 1}:`);
      screen.push(await scrolling(browser, server.url));
      floor.push(await floorScrolling(browser, "http://127.0.0.1:8171"));
    }
    const med = (list, key) => list.map((r) => r[key]).sort((a, b) => a - b)[Math.floor(list.length / 2)];
    console.log(
      `scrolling 1,000 pictures, medians of ${screen.length} runs: screen median frame ${med(screen, "medianMs")} ms, ` +
        `${med(screen, "over50")} of ${med(screen, "frames")} frames over 50 ms, worst ${med(screen, "worstMs")} ms; ` +
        `floor median frame ${med(floor, "medianMs")} ms, ${med(floor, "over50")} of ${med(floor, "frames")} over 50 ms, worst ${med(floor, "worstMs")} ms; ` +
        `ratio of median frames ${(med(screen, "medianMs") / med(floor, "medianMs")).toFixed(2)}`,
    );
  }
} finally {
  await browser.close();
  await server.stop();
  await stopServices();
}
