// Benchmarks of the chat screen in Chromium, against the exported front end:
//
// 1. open: a session of 2,000 messages is stored in the older form, "/chat" is loaded (the
//    messages move into the message database), then loaded again; for that second open the
//    time until the input box takes a typed character and the newest messages are drawn
//    (time to interactive) is measured, with the long tasks on the way.
// 2. stream: a 50,000-character reply with code, math and a table is sent through the
//    real send flow from a small in-bench completion service, streamed in 40-character
//    pieces every 16 ms; long tasks over 50 ms and the worst frame are counted while it
//    streams into the chat view.
//
//   node bench/web/chat-screen.mjs [--ui-dir DIR] [--ui-port N] [--chat-port N]
//                                  [--messages N] [--length N] [--runs N]
//
// The export talks to the chat service at 127.0.0.1:8170 unless it was built otherwise,
// so the in-bench service takes --chat-port (default 8170), which must be free. Nothing
// here asserts: it measures and prints.
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { launchChromium } from "../../web/e2e/lib/browser.mjs";
import { startStaticServer } from "../../web/e2e/lib/static-server.mjs";
import { makeReply } from "./markdown-stream-reply.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: args } = parseArgs({
  options: {
    "ui-dir": { type: "string", default: path.join(repoRoot, "out") },
    "ui-port": { type: "string", default: "8394" },
    "chat-port": { type: "string", default: "8170" },
    messages: { type: "string", default: "2000" },
    length: { type: "string", default: "50000" },
    runs: { type: "string", default: "3" },
  },
});

function storedSession(count) {
  const messages = Array.from({ length: count }, (_, i) => ({
    id: `m${i}`,
    date: new Date().toLocaleString(),
    role: i % 2 === 0 ? "user" : "assistant",
    content: i % 2 === 0 ? `Question ${i}: how does *this* work?` : `Answer ${i}:\n\n- a point with \`code\`\n- and $x^2$ math\n\n\`\`\`js\nconsole.log(${i});\n\`\`\``,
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

/** A completion service that streams `reply` in pieces, in the format the model client reads. */
function startCompletionService(port, reply) {
  const server = http.createServer((req, res) => {
    const cors = {
      "Access-Control-Allow-Origin": req.headers.origin ?? "*",
      // "*" does not cover Authorization; name what the browser asks for.
      "Access-Control-Allow-Headers": req.headers["access-control-request-headers"] ?? "*",
      "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
    };
    if (req.method === "OPTIONS") return res.writeHead(204, cors).end();
    req.resume();
    if (!req.url.includes("/chat/completions")) return res.writeHead(404, cors).end();
    res.writeHead(200, { ...cors, "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
    let sent = 0;
    const timer = setInterval(() => {
      const piece = reply.slice(sent, sent + 40);
      sent += piece.length;
      if (piece) res.write(`data: ${JSON.stringify({ content: piece, choices: [{ delta: { content: piece } }] })}\n\n`);
      if (sent >= reply.length) {
        clearInterval(timer);
        res.end("data: [DONE]\n\n");
      }
    }, 16);
    res.on("close", () => clearInterval(timer));
  });
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

async function observeLongTasks(page) {
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => list.getEntries().forEach((e) => window.__longTasks.push(e.duration))).observe({ type: "longtask", buffered: true });
  });
}

/** Resolves when the box takes a typed character and the newest messages are drawn. */
async function waitUsable(page) {
  const box = page.getByTestId("chat-input");
  await box.waitFor({ timeout: 120_000 });
  await box.fill("");
  await box.pressSequentially("x");
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-input"]').value === "x");
  await page.waitForFunction(() => Number(document.querySelector('[data-testid="message-list"]')?.dataset.windowStart) > 0, null, { timeout: 120_000 });
}

async function benchOpen(browser, uiUrl, count) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((stored) => {
    if (!sessionStorage.getItem("seeded")) {
      localStorage.setItem("chat-store", stored);
      sessionStorage.setItem("seeded", "1");
    }
    window.__longTasks = [];
    new PerformanceObserver((list) => list.getEntries().forEach((e) => window.__longTasks.push(e.duration))).observe({ type: "longtask", buffered: true });
  }, storedSession(count));
  const page = await context.newPage();
  // The first load finds the older stored form and moves the messages into the database.
  let started = Date.now();
  await page.goto(`${uiUrl}/chat`);
  await waitUsable(page);
  await page.waitForFunction(() => JSON.parse(localStorage.getItem("chat-store")).state.sessions[0].messages.length === 0, null, { timeout: 120_000 });
  const firstOpenWithMoveMs = Date.now() - started;
  // Every later open reads the session's messages from the database.
  started = Date.now();
  await page.reload();
  await waitUsable(page);
  const interactiveMs = Date.now() - started;
  const stats = await page.evaluate(() => {
    const tasks = window.__longTasks;
    return {
      drawn: document.querySelectorAll('[data-testid="chat-message"]').length,
      longTasksOver50Ms: tasks.filter((d) => d > 50).length,
      worstLongTaskMs: Math.round(Math.max(0, ...tasks)),
    };
  });
  await context.close();
  return { interactiveMs, firstOpenWithMoveMs, ...stats };
}

async function benchStream(browser, uiUrl) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${uiUrl}/chat`);
  const box = page.getByTestId("chat-input");
  await box.waitFor({ timeout: 120_000 });
  // Load the renderer first so that its one-time cost is not counted as streaming.
  await page.locator(".markdown-body").first().waitFor();
  await page.waitForTimeout(1000);
  await observeLongTasks(page);
  page.on("console", (m) => m.type() === "error" && console.log(`  page: ${m.text()}`));
  await box.fill("write a long answer");
  const measuring = page.evaluate(async () => {
    window.__longTasks.length = 0;
    const frames = [];
    let last = performance.now();
    let running = true;
    const frame = (now) => {
      frames.push(now - last);
      last = now;
      if (running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const started = performance.now();
    window.__benchStarted = started;
    await new Promise((resolve) => {
      const poll = () => {
        const streaming = document.querySelector('[data-testid="chat-message"][data-streaming]');
        const all = document.querySelectorAll('[data-testid="chat-message"]');
        const reply = all[all.length - 1];
        const done = reply && reply.dataset.role === "assistant" && !reply.dataset.preview && !streaming;
        if (done && performance.now() - started > 1000) resolve();
        else setTimeout(poll, 50);
      };
      setTimeout(poll, 200);
    });
    running = false;
    const streamMs = performance.now() - started;
    // The view may draw the finished text in pieces; give it a moment before counting.
    await new Promise((r) => setTimeout(r, 2000));
    const stored = await new Promise((resolve) => {
      const open = indexedDB.open("quorvel");
      open.onsuccess = () => {
        const read = open.result.transaction("messages").objectStore("messages").getAll();
        read.onsuccess = () => resolve(read.result.sort((a, b) => a.order - b.order).map((row) => row.message));
        read.onerror = () => resolve([]);
      };
      open.onerror = () => resolve([]);
    });
    const sorted = [...frames].sort((a, b) => a - b);
    const body = [...document.querySelectorAll('[data-testid="message-body"]')].pop();
    return {
      streamMs: Math.round(streamMs),
      storedReplyCharacters: stored[stored.length - 1]?.content.length ?? 0,
      frames: frames.length,
      worstFrameMs: Math.round(sorted[sorted.length - 1]),
      p95FrameMs: Math.round(sorted[Math.floor(sorted.length * 0.95)]),
      framesOver50Ms: frames.filter((f) => f > 50).length,
      longTasksOver50Ms: window.__longTasks.filter((d) => d > 50).length,
      worstLongTaskMs: Math.round(Math.max(0, ...window.__longTasks)),
      drawnReplyCharacters: body?.textContent.length ?? 0,
      katex: body?.querySelectorAll(".katex").length ?? 0,
      tables: body?.querySelectorAll("table").length ?? 0,
    };
  });
  await box.press("Enter");
  const result = await measuring;
  await context.close();
  return result;
}

async function main() {
  const reply = makeReply(Number(args.length));
  const ui = await startStaticServer(args["ui-dir"], Number(args["ui-port"]));
  const chat = await startCompletionService(Number(args["chat-port"]), reply);
  const browser = await launchChromium();
  console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(" ")}`);
  try {
    for (let run = 1; run <= Number(args.runs); run++) {
      console.log(`run ${run} open ${args.messages} messages: ${JSON.stringify(await benchOpen(browser, ui.url, Number(args.messages)))}`);
      console.log(`run ${run} stream ${reply.length} characters: ${JSON.stringify(await benchStream(browser, ui.url))}`);
    }
  } finally {
    await browser.close();
    await ui.stop();
    chat.close();
  }
}

await main();
