// Inpainting benchmark: pictures of 1024 × 1024 and 2048 × 2048 with a 10 % mask (strokes
// across the picture, as a user paints), each inpainted with both cv2 flags through the real
// "/api/v1/inpaint" path of a freshly started quorvel-services, as the editor sends it.
//
//   node bench/services/inpaint.mjs [build dir] [runs]     # defaults: build, 3
//
// It measures and prints wall time per request (median and worst) and the service's CPU time.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { deflateSync } from "node:zlib";

const build = process.argv[2] ?? "build";
const runs = Number(process.argv[3] ?? 3);

const CRC = new Int32Array(256).map((_, n) => { let c = n; for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1; return c; });
const crc = (buf) => { let c = -1; for (const b of buf) c = CRC[(c ^ b) & 255] ^ (c >>> 8); return (c ^ -1) >>> 0; };
function chunk(type, data) {
  const head = Buffer.alloc(8); head.writeUInt32BE(data.length); head.write(type, 4, "latin1");
  const tail = Buffer.alloc(4); tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, tail]);
}
/** PNG of an RGBA (4) or RGB (3) picture drawn by `pixel(x, y)`. */
function png(size, channels, pixel) {
  const rows = Buffer.alloc((size * channels + 1) * size);
  for (let y = 0; y < size; y++) for (let x = 0; x < size; x++) {
    const px = pixel(x, y);
    for (let c = 0; c < channels; c++) rows[y * (size * channels + 1) + 1 + x * channels + c] = px[c];
  }
  const ihdr = Buffer.alloc(13); ihdr.writeUInt32BE(size); ihdr.writeUInt32BE(size, 4); ihdr[8] = 8; ihdr[9] = channels === 4 ? 6 : 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr), chunk("IDAT", deflateSync(rows, { level: 1 })), chunk("IEND", Buffer.alloc(0))]);
}

/** A textured picture and a mask of horizontal strokes covering 10 % of it. */
function fixture(size) {
  const picture = png(size, 3, (x, y) => [(x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255]);
  const stroke = Math.round(size / 40), gap = stroke * 9; // one stroke in every ten rows of strokes
  const masked = (x, y) => y % gap < stroke && x > size * 0.05 && x < size * 0.95;
  let count = 0;
  const mask = png(size, 4, (x, y) => (masked(x, y) ? (count++, [255, 204, 0, 187]) : [0, 0, 0, 0]));
  return { picture, mask, share: count / (size * size) };
}

async function startServices() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-bench-inpaint-"));
  const child = spawn(path.join(build, "services/quorvel-services"), [], {
    env: { ...process.env, QUORVEL_DATA_DIR: data, QUORVEL_CHAT_PORT: "0", QUORVEL_OBJECT_STORE_PORT: "0", QUORVEL_UI_PORT: "0", QUORVEL_PREDICTION_PORT: "0", QUORVEL_INPAINT_PORT: "0" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (c) => {
      text += c;
      const m = /^listening inpaint (\S+)/m.exec(text);
      if (m) resolve(m[1]);
    });
    child.once("exit", (code) => reject(new Error(`services exited with ${code}`)));
  });
  return { url, pid: child.pid, stop: () => { child.kill("SIGTERM"); fs.rmSync(data, { recursive: true, force: true }); } };
}

function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime + stime, in clock ticks of 1/100 s
}

const services = await startServices();
console.log(`inpaint benchmark: ${runs} runs each, load ${os.loadavg().map((l) => l.toFixed(2)).join(" ")}, ${os.cpus().length} cores`);
console.log("size        flag           mask   median ms   worst ms   service CPU s/run");
try {
  for (const size of [1024, 2048]) {
    const { picture, mask, share } = fixture(size);
    for (const flag of ["INPAINT_NS", "INPAINT_TELEA"]) {
      const body = JSON.stringify({
        image: `data:image/png;base64,${picture.toString("base64")}`,
        mask: `data:image/png;base64,${mask.toString("base64")}`,
        cv2_flag: flag, cv2_radius: 5, hd_strategy: "Crop", hd_strategy_crop_triger_size: 640,
        hd_strategy_crop_margin: 128, hd_trategy_resize_imit: 2048, sd_mask_blur: 12,
        use_croper: false, use_extender: false, sd_seed: -1,
      });
      const times = [];
      const cpuBefore = cpuSeconds(services.pid);
      for (let i = 0; i < runs; i++) {
        const start = performance.now();
        const res = await fetch(`${services.url}/inpaint`, { method: "POST", headers: { "Content-Type": "application/json" }, body });
        if (!res.ok) throw new Error(`${res.status} ${await res.text()}`);
        await res.arrayBuffer();
        times.push(performance.now() - start);
      }
      const cpu = (cpuSeconds(services.pid) - cpuBefore) / runs;
      times.sort((a, b) => a - b);
      console.log(`${`${size}²`.padEnd(11)} ${flag.padEnd(14)} ${(share * 100).toFixed(1).padStart(4)} % ${times[times.length >> 1].toFixed(0).padStart(10)} ${times.at(-1).toFixed(0).padStart(10)} ${cpu.toFixed(2).padStart(12)}`);
    }
  }
} finally {
  services.stop();
}
