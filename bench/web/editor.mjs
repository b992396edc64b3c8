// Benchmarks of the image editor at "/paint" in Chromium, against the exported front end and
// the local services (started here on the default ports, which must be free):
//
// 1. gallery: from a press of the gallery button until every thumbnail of the largest
//    category is decoded.
// 2. stroke: a 2048 × 2048 picture is opened (manual mode, so no run starts) and one long
//    stroke of 300 pointer moves is drawn across it; frames longer than 50 ms and long tasks
//    are counted while it is drawn. The floor, alternating with it run by run in the same
//    browser: the same picture drawn on one bare 2048 × 2048 <canvas>, scaled and placed as
//    the editor fits it, and the same 300 moves drawn on it as round line segments.
//
//   node bench/web/editor.mjs [--runs N] [--only stroke] [--profile]
//
// --profile prints where the editor's stroke spends its time.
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
import { startProfile } from "./lib/profile.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: args } = parseArgs({
  options: { runs: { type: "string", default: "3" }, only: { type: "string" }, profile: { type: "boolean", default: false } },
});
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

// The floor's page: one canvas of the picture's size, fitted as the editor fits it (the
// window less 200 px of height), and a stroke drawn segment by segment while the button is down.
const FLOOR = `<!doctype html><html><meta charset="utf-8"><body style="margin:0;overflow:hidden;background:#eee">
<input type="file" id="file"><canvas id="c" style="position:absolute;left:0;top:0;transform-origin:0 0"></canvas>
<script>
const canvas = document.getElementById("c");
const ctx = canvas.getContext("2d");
document.getElementById("file").onchange = async (event) => {
  const picture = await createImageBitmap(event.target.files[0]);
  canvas.width = picture.width;
  canvas.height = picture.height;
  ctx.drawImage(picture, 0, 0);
  const fit = Math.min(innerWidth / picture.width, (innerHeight - 200) / picture.height, 1);
  canvas.style.transform = "translate(" + (innerWidth - picture.width * fit) / 2 + "px," + (innerHeight - picture.height * fit) / 2 + "px) scale(" + fit + ")";
  canvas.dataset.ready = "1";
};
let last = null;
const at = (e) => { const r = canvas.getBoundingClientRect(); const k = canvas.width / r.width; return [(e.clientX - r.left) * k, (e.clientY - r.top) * k]; };
canvas.onpointerdown = (e) => { last = at(e); };
canvas.onpointermove = (e) => {
  if (!last) return;
  const next = at(e);
  ctx.strokeStyle = "#ffcc00"; ctx.lineCap = "round"; ctx.lineJoin = "round"; ctx.lineWidth = 40;
  ctx.beginPath(); ctx.moveTo(last[0], last[1]); ctx.lineTo(next[0], next[1]); ctx.stroke();
  last = next;
};
onpointerup = () => { last = null; };
</script></body></html>`;

/** Counts frames and long tasks while `draw` runs the 300-move stroke over `box`. */
async function strokeFrames(page, box) {
  await page.evaluate(() => {
    window.__frames = [];
    window.__long = [];
    window.__stop = false;
    new PerformanceObserver((list) => list.getEntries().forEach((e) => window.__long.push(e.duration))).observe({ type: "longtask" });
    let last = performance.now();
    const tick = (now) => {
      window.__frames.push(now - last);
      last = now;
      if (!window.__stop) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.mouse.move(box.x + 10, box.y + 10);
  await page.mouse.down();
  for (let i = 0; i < 300; i++) {
    const t = i / 299;
    await page.mouse.move(box.x + 10 + t * (box.width - 20), box.y + box.height / 2 + Math.sin(t * 12) * box.height * 0.4);
  }
  await page.mouse.up();
  return page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    window.__stop = true;
    const frames = window.__frames.slice(1);
    return { frames: frames.length, over50: frames.filter((f) => f > 50).length, worst: Math.max(...frames), longTasks: window.__long.length };
  });
}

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
  const floor = [];
  const file = path.join(os.tmpdir(), "quorvel-bench-2048.png");
  fs.writeFileSync(file, bigPicture(2048));
  for (let run = 0; run < runs; run++) {
    if (args.only !== "stroke") {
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
    }

    const drawing = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
    const p2 = await drawing.newPage();
    await p2.addInitScript((items) => Object.entries(items).forEach(([k, v]) => localStorage.setItem(k, v)), storage({ settings: { enableManualInpainting: true, enableAutoExtractPrompt: false } }));
    await p2.goto(`${services.urls.ui}/paint`);
    await p2.getByTestId("editor-empty").waitFor();
    await p2.locator('input[type="file"]').first().setInputFiles(file);
    await p2.getByTestId("picture-layer").waitFor();
    await p2.waitForTimeout(500);
    const probe = args.profile ? await startProfile(p2) : undefined;
    stroke.push(await strokeFrames(p2, await p2.getByTestId("mask-layer").boundingBox()));
    if (probe) console.log(`profile of the editor's stroke:\n${await probe.stop()}`);
    await drawing.close();

    const bare = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const p3 = await bare.newPage();
    await p3.setContent(FLOOR);
    await p3.locator("#file").setInputFiles(file);
    await p3.waitForFunction(() => document.getElementById("c").dataset.ready === "1");
    await p3.waitForTimeout(500);
    floor.push(await strokeFrames(p3, await p3.locator("#c").boundingBox()));
    await bare.close();
  }
  const [l1, l5] = os.loadavg();
  console.log(`editor benchmark: ${runs} runs, load ${l1.toFixed(2)} / ${l5.toFixed(2)}, ${os.cpus().length} cores`);
  if (galleryTimes.length) console.log(`gallery: largest category "${largest}" (${count} pictures) shown in median ${median(galleryTimes)} ms (runs: ${galleryTimes.join(", ")} ms)`);
  for (const [i, r] of stroke.entries()) {
    const f = floor[i];
    console.log(
      `stroke on 2048², run ${i + 1}: editor ${r.frames} frames, ${r.over50} over 50 ms, worst ${r.worst.toFixed(0)} ms, ${r.longTasks} long tasks; ` +
        `bare canvas ${f.frames} frames, ${f.over50} over 50 ms, worst ${f.worst.toFixed(0)} ms, ${f.longTasks} long tasks`,
    );
  }
} finally {
  await browser.close();
  await services.stop();
}
