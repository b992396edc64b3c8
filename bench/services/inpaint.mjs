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
import { png as pngOf } from "./png.mjs";

const build = process.argv[2] ?? "build";
const runs = Number(process.argv[3] ?? 3);

/** A textured picture and a mask of horizontal strokes covering 10 % of it. */
function fixture(size) {
  const picture = pngOf(size, size, 3, (x, y) => [(x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255]);
  const stroke = Math.round(size / 40), gap = stroke * 9; // one stroke in every ten rows of strokes
  const masked = (x, y) => y % gap < stroke && x > size * 0.05 && x < size * 0.95;
  let count = 0;
  const mask = pngOf(size, size, 4, (x, y) => (masked(x, y) ? (count++, [255, 204, 0, 187]) : [0, 0, 0, 0]));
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
