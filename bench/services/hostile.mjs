// Honest clients beside hostile ones: 100 honest clients (sign-in, save and list sessions, one
// streamed reply, over and over) against a freshly started quorvel-services, first alone (the
// quiet run), then while 1,000 hostile connections run the known attacks without pause. It
// prints the honest requests' p50/p99 latency and error count for both runs, and what the
// hostile requests got. The hostile load runs in a child process, so it does not slow the
// honest clients' own measuring.
//
//   node bench/services/hostile.mjs [build dir] [seconds per run] [honest] [hostile]
//   # defaults: build 20 100 1000
//
// The services run as the product runs them (no test switches). Password hashing is set to its
// cheapest (QUORVEL_PASSWORD_OPS=1, 8 MiB) in both runs so the honest sign-ins measure waiting
// rather than Argon2 on a two-core machine; replies are paced at 2 ms per piece.
import { fork, spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { brotliCompressSync } from "node:zlib";

import { png } from "./png.mjs";

const HOSTILE_CHILD = process.argv[2] === "--hostile";

// ---------------------------------------------------------------- shared helpers

const agent = new http.Agent({ keepAlive: true, maxSockets: Infinity });

/** One HTTP request; resolves with {status, body, ms}; never rejects (a failure is status 0). */
function request(url, { method = "GET", headers = {}, body, timeoutMs = 30_000, keepAlive = true } = {}) {
  return new Promise((resolve) => {
    const started = performance.now();
    const req = http.request(url, { method, headers, agent: keepAlive ? agent : false, timeout: timeoutMs }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString(), ms: performance.now() - started }));
      res.on("error", () => resolve({ status: 0, body: "", ms: performance.now() - started }));
    });
    req.on("timeout", () => req.destroy(new Error("timeout")));
    req.on("error", (e) => resolve({ status: 0, body: String(e.message), ms: performance.now() - started }));
    if (typeof body === "function") body(req);
    else req.end(body);
  });
}

const json = () => ({ "Content-Type": "application/json" });

// ---------------------------------------------------------------- hostile probes

/** A valid RGB PNG of width × height, all grey. */
const greyPng = (width, height) => png(width, height, 3, () => [128, 128, 128]);

/** A WebSocket connection that sends one masked text frame and waits for the close. */
function websocketFrame(url, text, timeoutMs = 10_000) {
  return new Promise((resolve) => {
    const { hostname, port, pathname, search } = new URL(url);
    const socket = net.connect(Number(port), hostname);
    const started = performance.now();
    let received = Buffer.alloc(0);
    let upgraded = false;
    const done = (status, body = "") => { socket.destroy(); resolve({ status, body, ms: performance.now() - started }); };
    socket.setTimeout(timeoutMs, () => done(0, "timeout"));
    socket.on("error", (e) => done(0, e.code ?? e.message));
    socket.on("close", () => done(0, upgraded ? "closed without a close frame" : "closed before the upgrade"));
    socket.on("connect", () => {
      socket.write(`GET ${pathname}${search} HTTP/1.1\r\nHost: ${hostname}:${port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
        `Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n`);
    });
    socket.on("data", (chunk) => {
      received = Buffer.concat([received, chunk]);
      if (upgraded) {
        // The gateway's close frame (opcode 8) after its TaskFailed event: the close code is the answer.
        const at = received.indexOf(0x88);
        if (at >= 0 && received.length >= at + 4) done(received.readUInt16BE(at + 2));
        return;
      }
      if (!received.includes("\r\n\r\n")) return;
      upgraded = received.toString("latin1").startsWith("HTTP/1.1 101");
      if (!upgraded) return done(0, received.toString("latin1").split("\r\n")[0]);
      received = Buffer.alloc(0);
      const payload = Buffer.from(text);
      const mask = Buffer.from([1, 2, 3, 4]);
      const head = Buffer.alloc(14);
      head[0] = 0x81; head[1] = 0x80 | 127; head.writeBigUInt64BE(BigInt(payload.length), 2); mask.copy(head, 10);
      for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i & 3];
      socket.write(Buffer.concat([head, payload]));
    });
  });
}

function hostileProbes(urls) {
  const nested = "[".repeat(300_000) + "]".repeat(300_000);
  const frame = `{"header":{"namespace":"SpeechSynthesizer","name":"StartSynthesis","task_id":"x"},"payload":${nested}}`;
  const strip = greyPng(4096, 1).toString("base64");
  const img2img = JSON.stringify({ prompt: "strip", width: 2048, height: 640, steps: 20, batch_size: 1, seed: 1, init_images: [strip] });
  const bomb = brotliCompressSync(Buffer.alloc(256 << 20, 0x20));
  const bigQuestion = JSON.stringify({ model: "qwen-turbo", stream: false, baseId: "builtinBaseForTests01",
    messages: [{ role: "user", content: "tide ".repeat(200_000) }] });
  let n = 0;
  return {
    "speech frame nesting 300,000 arrays": async () => {
      const token = await request(`${urls.chat}/public/nls/token`);
      if (token.status !== 200) return token;
      return websocketFrame(`${urls.speech}?token=${token.body}`, frame);
    },
    "speech token as an upload signature": async () => {
      const token = await request(`${urls.chat}/public/nls/token`);
      const [expires, nonce, signature] = token.body.split(".");
      return request(`${urls.objects}/nls/${nonce}?expires=${expires}&signature=${signature}`, { method: "PUT", body: "x" });
    },
    "stalled completion by model name (plain text)": () =>
      request(`${urls.chat}/public/chat/gpt/v1/chat/completions`, { method: "POST", headers: { "Content-Type": "text/plain" },
        body: JSON.stringify({ model: "quorvel-test-stall:999999999", stream: true, messages: [{ role: "user", content: "hi" }] }), timeoutMs: 10_000 }),
    "img2img of a 4096 x 1 PNG at 2048 x 640": () =>
      request(`${urls.chat}/public/chat/sdapi/v1/img2img`, { method: "POST", headers: json(), body: img2img, timeoutMs: 60_000 }),
    "sign-up as text/plain from a foreign origin": () =>
      request(`${urls.chat}/sys/user/register`, { method: "POST", headers: { "Content-Type": "text/plain", Origin: "http://evil.example" },
        body: JSON.stringify({ username: `evil-${process.pid}-${n++}`, password: "password1" }) }),
    "chunked 1 GiB body to sign-in": () =>
      request(`${urls.chat}/sys/login`, { method: "POST", headers: { "Content-Type": "application/json", "Transfer-Encoding": "chunked" }, keepAlive: false,
        body: (req) => {
          const piece = Buffer.alloc(1 << 20, 0x20);
          let sent = 0;
          const more = () => { while (sent < 1024 && !req.destroyed) { sent++; if (!req.write(piece)) return req.once("drain", more); } req.end(); };
          req.on("error", () => {});
          more();
        } }),
    "brotli bomb to sign-in": () =>
      request(`${urls.chat}/sys/login`, { method: "POST", headers: { "Content-Type": "application/json", "Content-Encoding": "br" }, body: bomb, keepAlive: false }),
    "1 MB question to a built-in knowledge base": () =>
      request(`${urls.chat}/public/chat/gpt/invoke/v1/chat/completions`, { method: "POST", headers: json(), body: bigQuestion }),
  };
}

async function runHostile(urls, connections, seconds) {
  const probes = Object.entries(hostileProbes(urls));
  const tally = Object.fromEntries(probes.map(([name]) => [name, {}]));
  const until = performance.now() + seconds * 1000;
  await Promise.all(Array.from({ length: connections }, async (_, i) => {
    for (let k = i; performance.now() < until; k++) {
      const [name, probe] = probes[k % probes.length];
      const { status, body } = await probe();
      const key = status === 0 ? `0 (${String(body).slice(0, 40)})` : status;
      tally[name][key] = (tally[name][key] ?? 0) + 1;
    }
  }));
  return tally;
}

if (HOSTILE_CHILD) {
  const [urls, connections, seconds] = [JSON.parse(process.argv[3]), Number(process.argv[4]), Number(process.argv[5])];
  process.send(await runHostile(urls, connections, seconds));
  process.exit(0);
}

// ---------------------------------------------------------------- honest clients

const build = process.argv[2] ?? "build";
const seconds = Number(process.argv[3] ?? 20);
const honestCount = Number(process.argv[4] ?? 100);
const hostileCount = Number(process.argv[5] ?? 1000);

async function startServices() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-bench-hostile-"));
  const child = spawn(path.join(build, "services/quorvel-services"), [], {
    env: { ...process.env, QUORVEL_DATA_DIR: data, QUORVEL_CHAT_PORT: "0", QUORVEL_OBJECT_STORE_PORT: "0", QUORVEL_UI_PORT: "0",
      QUORVEL_PREDICTION_PORT: "0", QUORVEL_INPAINT_PORT: "0", QUORVEL_SPEECH_PORT: "0", QUORVEL_OFFLINE_PACE_MS: "2",
      QUORVEL_PASSWORD_OPS: "1", QUORVEL_PASSWORD_MEMORY_KIB: "8",
      QUORVEL_KNOWLEDGE_SEED_DIR: new URL("../../services/tests/fixtures/knowledge", import.meta.url).pathname },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (c) => { stderr += c; if (stderr.length > 100_000) stderr = stderr.slice(-50_000); });
  const urls = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (c) => {
      text += c;
      const found = {};
      for (const [, name, url] of text.matchAll(/^listening (\S+) (\S+)/gm)) found[name] = url;
      if (found.speech) resolve({ chat: found.chat, objects: found["object-store"], speech: found.speech });
    });
    child.once("exit", (code) => reject(new Error(`services exited with ${code}: ${stderr}`)));
  });
  return {
    urls,
    alive: () => child.exitCode === null && child.signalCode === null,
    stop: () => { child.kill("SIGTERM"); fs.rmSync(data, { recursive: true, force: true }); },
  };
}

async function honestClient(urls, name, until, samples) {
  const credentials = JSON.stringify({ username: name, password: "honest-password" });
  await request(`${urls.chat}/sys/user/register`, { method: "POST", headers: json(), body: credentials });
  const record = (kind, answer, ok) => samples.push({ kind, ms: answer.ms, ok: ok && answer.status === 200 });
  for (let round = 0; performance.now() < until; round++) {
    const login = await request(`${urls.chat}/sys/login`, { method: "POST", headers: json(), body: credentials });
    const token = login.status === 200 ? JSON.parse(login.body).result.token : "";
    record("sign-in", login, !!token);
    const auth = { "Content-Type": "application/json", "X-Access-Token": token };
    record("save session", await request(`${urls.chat}/api/chat/data/saveChatSession`, { method: "POST", headers: auth,
      body: JSON.stringify({ id: `s${round % 5}`, topic: `round ${round}` }) }), true);
    const list = await request(`${urls.chat}/api/chat/data/getChatSessions`, { headers: auth });
    record("list sessions", list, list.body.includes('"success":true'));
    const reply = await request(`${urls.chat}/public/chat/gpt/v1/chat/completions`, { method: "POST", headers: json(),
      body: JSON.stringify({ model: "qwen-turbo", stream: true, max_tokens: 60, messages: [{ role: "user", content: `question ${round}` }] }) });
    record("streamed reply", reply, reply.body.includes("data: [DONE]"));
  }
}

function percentile(sorted, p) { return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))] : NaN; }

function summary(samples) {
  const out = {};
  for (const kind of ["all", ...new Set(samples.map((s) => s.kind))]) {
    const of = kind === "all" ? samples : samples.filter((s) => s.kind === kind);
    const ms = of.map((s) => s.ms).sort((a, b) => a - b);
    out[kind] = { requests: of.length, failed: of.filter((s) => !s.ok).length, p50: percentile(ms, 50), p99: percentile(ms, 99) };
  }
  return out;
}

function print(title, result) {
  console.log(`== ${title}`);
  for (const [kind, s] of Object.entries(result)) {
    console.log(`   ${kind.padEnd(15)} ${String(s.requests).padStart(6)} requests, ${String(s.failed).padStart(4)} failed, p50 ${s.p50.toFixed(1).padStart(7)} ms, p99 ${s.p99.toFixed(1).padStart(7)} ms`);
  }
}

async function run(withHostile) {
  const services = await startServices();
  const samples = [];
  let hostile;
  if (withHostile) {
    const child = fork(new URL(import.meta.url).pathname, ["--hostile", JSON.stringify(services.urls), String(hostileCount), String(seconds + 2)]);
    hostile = new Promise((resolve) => child.once("message", resolve));
    await new Promise((r) => setTimeout(r, 2000)); // the hostile load is under way before measuring
  }
  const until = performance.now() + seconds * 1000;
  await Promise.all(Array.from({ length: honestCount }, (_, i) => honestClient(services.urls, `honest${i}`, until, samples)));
  const tally = hostile ? await hostile : null;
  const alive = services.alive();
  services.stop();
  return { result: summary(samples), tally, alive };
}

console.log(`== ${os.cpus().length} cores, load ${os.loadavg().map((l) => l.toFixed(2)).join(" ")}; ${honestCount} honest clients, ${seconds} s per run`);
const quiet = await run(false);
print("quiet: honest clients alone", quiet.result);
const loud = await run(true);
print(`under attack: beside ${hostileCount} hostile connections`, loud.result);
console.log("   hostile requests by answer status (a WebSocket by its close code; 0: no answer, with the client's error):");
for (const [name, counts] of Object.entries(loud.tally)) console.log(`     ${name}: ${JSON.stringify(counts)}`);
console.log(`   services still running at the end: ${loud.alive}`);
const ratio = loud.result.all.p99 / quiet.result.all.p99;
console.log(`== honest p99 ${loud.result.all.p99.toFixed(1)} ms under attack vs ${quiet.result.all.p99.toFixed(1)} ms quiet (${ratio.toFixed(2)}x), ` +
  `${loud.result.all.failed} of ${loud.result.all.requests} honest requests failed; load ${os.loadavg().map((l) => l.toFixed(2)).join(" ")}`);
agent.destroy();
