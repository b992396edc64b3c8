// Benchmarks of the image editor at "/paint" in Chromium, against the exported front end and
// the local services (started here on the default ports, which must be free):
//
// 1. gallery: from a press of the gallery button until every thumbnail of the largest
//    category is decoded.
// 2. stroke: a 2048 × 2048 picture is opened (manual mode, so no run starts) and one long
//    stroke of 300 pointer moves is drawn across it; frames longer than 50 ms and long tasks
//    are counted while it is drawn.
//
//   node bench/web/editor.mjs [--runs N]
//
// Nothing here asserts: it measures and prints.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { deflateSync } from "node:zlib";
import { launchChromium } from "../../web/e2e/lib/browser.mjs";
import { startServices } from "../../web/e2e/lib/services.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: args } = parseArgs({ options: { runs: { type: "string", default: "3" } } });
const runs = Number(args.runs);
const CATEGORIES = ["ancient_bg", "hanfu", "game", "food", "anime", "aigc", "little", "acg", "animal", "star", "love", "girl", "tech", "ink", "ink_transparent", "color", "plant", "transportation", "ancient_avatar", "other"];

// Chromium's PNG decoder refuses chunks whose checksum is wrong.
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function bigPicture(size) {
  const rows = Buffer.alloc((size * 3 + 1) * size);
  for (let y = 0; y < size; y++) for (let x = 0; x < size; x++) {
    const i = y * (size * 3 + 1) + 1 + x * 3;
    rows[i] = (x >> 3) & 255; rows[i + 1] = (y >> 3) & 255; rows[i + 2] = ((x ^ y) >> 4) & 255;
  }
  const chunk = (type, data) => {
    const head = Buffer.alloc(8); head.writeUInt32BE(data.length); head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
    return Buffer.concat([head, data, crc]);
  };
  const ihdr = Buffer.alloc(13); ihdr.writeUInt32BE(size); ihdr.writeUInt32BE(size, 4); ihdr[8] = 8; ihdr[9] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr), chunk("IDAT", deflateSync(rows, { level: 1 })), chunk("IEND", Buffer.alloc(0))]);
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

const services = await startServices({
  binary: path.join(repoRoot, "build/services/quorvel-services"),
  uiDir: path.join(repoRoot, "out"),
  ports: { chat: 8170, objectStore: 8171, ui: 8172, inpaint: 8173, speech: 8174 },
});
const browser = await launchChromium();
try {
  // The largest category by the service's own lists.
  const sizes = await Promise.all(
    CATEGORIES.map(async (category) => {
      const res = await fetch(`${services.urls.chat}/public/gallery/listImages`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ category }) });
      return [category, (await res.json()).result.records.length];
    }),
  );
  const [largest, count] = sizes.reduce((a, b) => (b[1] > a[1] ? b : a));
  const storage = (state) => ({ ZUSTAND_STATE: JSON.stringify({ state, version: 2 }) });

  const galleryTimes = [];
  const stroke = [];
  for (let run = 0; run < runs; run++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
    const page = await context.newPage();
    await page.addInitScript((items) => Object.entries(items).forEach(([k, v]) => localStorage.setItem(k, v)), storage({ fileManagerState: { searchText: "" } }));
    await page.goto(`${services.urls.ui}/paint`);
    await page.getByTestId("editor-header").waitFor();
    const start = Date.now();
    await page.getByRole("button", { name: "画廊" }).click();
    const dialog = page.getByTestId("gallery-dialog");
    // The dialog opens on "girl"; another largest category is one press of its tab away.
    if (largest !== "girl") await dialog.getByRole("tab").nth(CATEGORIES.indexOf(largest)).click();
    await page.waitForFunction((n) => {
      const imgs = [...document.querySelectorAll('[data-testid="gallery-dialog"] img')];
      return imgs.length === n && imgs.every((img) => img.complete && img.naturalWidth > 0);
    }, count);
    galleryTimes.push(Date.now() - start);
    await context.close();

    const drawing = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
    const p2 = await drawing.newPage();
    await p2.addInitScript((items) => Object.entries(items).forEach(([k, v]) => localStorage.setItem(k, v)), storage({ settings: { enableManualInpainting: true, enableAutoExtractPrompt: false } }));
    await p2.goto(`${services.urls.ui}/paint`);
    await p2.getByTestId("editor-empty").waitFor();
    const file = path.join(os.tmpdir(), "quorvel-bench-2048.png");
    fs.writeFileSync(file, bigPicture(2048));
    await p2.locator('input[type="file"]').first().setInputFiles(file);
    await p2.getByTestId("picture-layer").waitFor();
    const box = await p2.getByTestId("mask-layer").boundingBox();
    await p2.evaluate(() => {
      window.__frames = [];
      window.__long = [];
      new PerformanceObserver((list) => list.getEntries().forEach((e) => window.__long.push(e.duration))).observe({ type: "longtask" });
      let last = performance.now();
      const tick = (now) => {
        window.__frames.push(now - last);
        last = now;
        if (!window.__stop) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await p2.mouse.move(box.x + 10, box.y + 10);
    await p2.mouse.down();
    for (let i = 0; i < 300; i++) {
      const t = i / 299;
      await p2.mouse.move(box.x + 10 + t * (box.width - 20), box.y + box.height / 2 + Math.sin(t * 12) * box.height * 0.4);
    }
    await p2.mouse.up();
    const result = await p2.evaluate(async () => {
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      window.__stop = true;
      const frames = window.__frames.slice(1);
      return { frames: frames.length, over50: frames.filter((f) => f > 50).length, worst: Math.max(...frames), longTasks: window.__long.length };
    });
    stroke.push(result);
    await drawing.close();
  }
  const [l1, l5] = os.loadavg();
  console.log(`editor benchmark: ${runs} runs, load ${l1.toFixed(2)} / ${l5.toFixed(2)}, ${os.cpus().length} cores`);
  console.log(`gallery: largest category "${largest}" (${count} pictures) shown in median ${median(galleryTimes)} ms (runs: ${galleryTimes.join(", ")} ms)`);
  for (const [i, r] of stroke.entries()) {
    console.log(`stroke on 2048²: run ${i + 1}: ${r.frames} frames, ${r.over50} over 50 ms, worst ${r.worst.toFixed(0)} ms, ${r.longTasks} long tasks`);
  }
} finally {
  await browser.close();
  await services.stop();
}
