// Benchmarks of the chat screen in Chromium, against the exported front end:
//
// 1. open: a session of 2,000 messages and a short one are stored in the older form, "/chat"
//    is loaded on the 2,000-message session (the messages move into the message database),
//    then loaded again; for that second load the time until the input box takes a typed
//    character and the newest messages are drawn (time to interactive) is measured, with the
//    long tasks on the way. Then the page is loaded on the short session and the
//    2,000-message one is clicked in the session list: the same time is measured from the
//    click (the open a user makes in a running app; the messages are read from the
//    database), and again after going to the short session and back (messages in memory).
// 2. stream: a 50,000-character reply with code, math and a table is sent through the
//    real send flow from a small in-bench completion service, streamed in 40-character
//    pieces every 16 ms; long tasks over 50 ms and the worst frame are counted while it
//    streams into the chat view.
//
//   node bench/web/chat-screen.mjs [--ui-dir DIR] [--ui-port N] [--chat-port N]
//                                  [--messages N] [--length N] [--runs N] [--only open|stream]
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
    only: { type: "string" },
  },
});

const BIG_SESSION = "bench-session";

function storedSessions(count) {
  return JSON.stringify({ state: { sessions: [session(BIG_SESSION, count), session("bench-short", 2)], currentSessionIndex: 0 }, version: 3.1 });
}

function session(id, count) {
  const messages = Array.from({ length: count }, (_, i) => ({
    id: `${id}-m${i}`,
    date: new Date().toLocaleString(),
    role: i % 2 === 0 ? "user" : "assistant",
    content: i % 2 === 0 ? `Question ${i}: how does *this* work?` : `Answer ${i}:\n\n- a point with \`code\`\n- and $x^2$ math\n\n\`\`\`js\nconsole.log(${i});\n\`\`\``,
  }));
  return {
    id,
    topic: id,
    memoryPrompt: "",
    messages,
    stat: { tokenCount: 0, wordCount: 0, charCount: 0 },
    lastUpdate: Date.now(),
    lastSummarizeIndex: 0,
    mask: { id: "bench-agent", avatar: "gpt-bot", name: "bench", context: [], lang: "cn", builtin: false, createdAt: Date.now(), syncGlobalConfig: true },
  };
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
    if (!req.url.includes("/chat/completions")) {
      req.resume();
      return res.writeHead(404, cors).end();
    }
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => answer(req, res, cors, body));
  });
  const answer = (req, res, cors, body) => {
    let stream = true;
    try {
      stream = JSON.parse(body).stream !== false;
    } catch {
      // not JSON: answer as a stream, as the chat does
    }
    if (!stream) {
      // The title and summary requests are not streamed: one JSON answer.
      const content = "Bench title";
      res.writeHead(200, { ...cors, "Content-Type": "application/json" });
      return res.end(JSON.stringify({ content, choices: [{ message: { role: "assistant", content } }] }));
    }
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
  };
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

async function observeLongTasks(page) {
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => list.getEntries().forEach((e) => window.__longTasks.push(e.duration))).observe({ type: "longtask", buffered: true });
  });
}

/**
 * In the page: from a click (or the start of a load) the time until the 2,000-message
 * session's view is drawn with its newest message rendered and its input box there, and
 * the main thread is free again to take a key (a task queued in that frame has run).
 */
function watchOpen({ id, newest }) {
  window.__openStarted = 0;
  window.__openedAt = undefined;
  addEventListener("click", (event) => {
    window.__openStarted = event.timeStamp;
    window.__openedAt = undefined;
  }, true);
  const drawn = () => {
    const view = document.querySelector(`[data-testid="chat-view"][data-session-id="${id}"]`);
    const list = view?.querySelector('[data-testid="message-list"]');
    if (!list || !view.querySelector('[data-testid="chat-input"]') || !(Number(list.dataset.windowStart) > 0)) return false;
    // The box's draft may show as a preview bubble below the newest message.
    const bodies = list.querySelectorAll('[data-testid="chat-message"]:not([data-preview]) [data-testid="message-body"]');
    return bodies.length > 0 && bodies[bodies.length - 1].textContent.includes(newest);
  };
  let queued = false;
  const frame = () => {
    if (window.__openedAt === undefined && !queued && drawn()) {
      queued = true;
      setTimeout(() => {
        queued = false;
        if (window.__openedAt === undefined && drawn()) window.__openedAt = performance.now();
      }, 0);
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

/**
 * Resolves when the 2,000-message session is usable: the page saw it drawn (see
 * `watchOpen`) and its box takes a typed character. Returns the page's own time from the
 * click or the load's start until it was drawn and free.
 */
async function waitUsable(page) {
  await page.waitForFunction(() => window.__openedAt !== undefined, null, { timeout: 120_000, polling: 50 });
  const box = page.locator(`[data-testid="chat-view"][data-session-id="${BIG_SESSION}"] [data-testid="chat-input"]`);
  await box.fill("");
  await box.pressSequentially("x");
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-input"]').value === "x");
  return Math.round(await page.evaluate(() => window.__openedAt - window.__openStarted));
}

/** Opens the session whose list item shows `topic` by clicking it. */
const sessionItem = (page, topic) => page.getByTestId("chat-item").filter({ has: page.getByTestId("chat-item-title").getByText(topic, { exact: true }) });

async function benchOpen(browser, uiUrl, count) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((stored) => {
    if (!sessionStorage.getItem("seeded")) {
      localStorage.setItem("chat-store", stored);
      sessionStorage.setItem("seeded", "1");
    }
    window.__longTasks = [];
    new PerformanceObserver((list) => list.getEntries().forEach((e) => window.__longTasks.push(e.duration))).observe({ type: "longtask", buffered: true });
  }, storedSessions(count));
  // The newest message of the long session reads "Question N:" or "Answer N:".
  await context.addInitScript(watchOpen, { id: BIG_SESSION, newest: `${count - 1}:` });
  const page = await context.newPage();
  // The first load finds the older stored form and moves the messages into the database.
  let started = Date.now();
  await page.goto(`${uiUrl}/chat`);
  await waitUsable(page);
  await page.waitForFunction(() => JSON.parse(localStorage.getItem("chat-store")).state.sessions.every((s) => s.messages.length === 0), null, { timeout: 120_000 });
  const firstOpenWithMoveMs = Date.now() - started;
  // Every later open reads the session's messages from the database.
  started = Date.now();
  await page.reload();
  const interactiveInPageMs = await waitUsable(page);
  const interactiveMs = Date.now() - started;
  const stats = await openStats(page);
  // In the running app: the page was loaded on the short session, the user clicks the long
  // one in the list (its messages are read from the database), then the short one and the
  // long one again (its messages are in memory by now).
  await sessionItem(page, "bench-short").click();
  await page.reload();
  await shortSessionShown(page);
  const inApp = await clickOpen(page);
  await sessionItem(page, "bench-short").click();
  await shortSessionShown(page);
  const again = await clickOpen(page);
  await context.close();
  return {
    interactiveMs,
    interactiveInPageMs,
    firstOpenWithMoveMs,
    ...stats,
    inAppMs: inApp.ms,
    inAppInPageMs: inApp.inPageMs,
    inAppLongTasksOver50Ms: inApp.longTasksOver50Ms,
    inAppWorstLongTaskMs: inApp.worstLongTaskMs,
    inAppAgainMs: again.ms,
    inAppAgainInPageMs: again.inPageMs,
  };
}

const shortSessionShown = (page) =>
  page.locator('[data-testid="chat-view"][data-session-id="bench-short"] [data-testid="message-body"]').first().waitFor({ timeout: 120_000 });

/** Clicks the 2,000-message session in the list; the time until it is usable, and the long tasks. */
async function clickOpen(page) {
  await page.evaluate(() => (window.__longTasks.length = 0));
  const started = Date.now();
  await sessionItem(page, BIG_SESSION).click();
  const inPageMs = await waitUsable(page);
  const ms = Date.now() - started;
  return { ms, inPageMs, ...(await openStats(page)) };
}

function openStats(page) {
  return page.evaluate(() => {
    const tasks = window.__longTasks;
    return {
      drawn: document.querySelectorAll('[data-testid="chat-message"]').length,
      longTasksOver50Ms: tasks.filter((d) => d > 50).length,
      worstLongTaskMs: Math.round(Math.max(0, ...tasks)),
    };
  });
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
      if (args.only !== "stream") console.log(`run ${run} open ${args.messages} messages: ${JSON.stringify(await benchOpen(browser, ui.url, Number(args.messages)))}`);
      if (args.only !== "open") console.log(`run ${run} stream ${reply.length} characters: ${JSON.stringify(await benchStream(browser, ui.url))}`);
    }
  } finally {
    await browser.close();
    await ui.stop();
    chat.close();
  }
}

await main();
