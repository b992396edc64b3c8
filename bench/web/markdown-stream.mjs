// Streaming benchmark of the message view: a 50,000-character reply with code,
// math, a table and a diagram is streamed into MarkdownView in Chromium, one
// update per animation frame, revealed the way the chat client reveals replies
// (each frame moves max(1, round(pending / 60)) characters; the end of the stream
// hands over the rest at once). Reports long tasks over 50 ms and the worst frame.
//
//   node bench/web/markdown-stream.mjs [--ui-dir DIR] [--port N] [--length N]
//                                      [--chunk N] [--every-ms N] [--runs N]
//                                      [--baseline]
//
// --baseline streams the same text into a plain <pre> as well, which shows what
// the machine itself costs (on a busy machine frames are late even for that).
// Long tasks are also read from a Chromium trace, which gives each task's CPU
// time on the page's main thread besides its wall time.
//
// DIR is an exported front end (default: out/ at the repository root) that has
// the "/demo/markdown" page. Nothing here asserts: it measures and prints.
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { launchChromium } from "../../web/e2e/lib/browser.mjs";
import { startStaticServer } from "../../web/e2e/lib/static-server.mjs";
import { makeReply, REPLY_END } from "./markdown-stream-reply.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { values: args } = parseArgs({
  options: {
    "ui-dir": { type: "string", default: path.join(repoRoot, "out") },
    port: { type: "string", default: "8393" },
    length: { type: "string", default: "50000" },
    // How the reply arrives from the network: `chunk` characters every `every-ms` ms.
    chunk: { type: "string", default: "40" },
    "every-ms": { type: "string", default: "16" },
    runs: { type: "string", default: "3" },
    baseline: { type: "boolean", default: false },
  },
});

/** Runs in the page: streams the reply into the view and measures frames and long tasks. */
async function streamInPage({ reply, chunk, everyMs, end, plain }) {
  const harness = window.markdownHarness;
  harness.setPlain(plain);
  harness.setContent("");
  await new Promise((resolve) => setTimeout(resolve, 500));

  const longTasks = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longTasks.push(entry.duration);
  });
  observer.observe({ type: "longtask" });

  let received = 0;
  let finished = false;
  let pending = "";
  let shown = "";
  const network = setInterval(() => {
    const piece = reply.slice(received, received + chunk);
    received += piece.length;
    pending += piece;
    if (received >= reply.length) {
      clearInterval(network);
      finished = true;
    }
  }, everyMs);

  const frames = [];
  let updates = 0;
  const started = performance.now();
  await new Promise((resolve) => {
    let last = performance.now();
    const frame = (now) => {
      frames.push(now - last);
      last = now;
      if (finished) {
        // The end of the stream hands over the whole text at once.
        shown += pending;
        pending = "";
        harness.setContent(shown);
        updates++;
        resolve();
        return;
      }
      if (pending.length > 0) {
        const n = Math.max(1, Math.round(pending.length / 60));
        shown += pending.slice(0, n);
        pending = pending.slice(n);
        harness.setContent(shown);
        updates++;
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const streamMs = performance.now() - started;
  const streamLongTasks = longTasks.length;

  // Settle: the last update, then the diagram after its 600 ms of quiet.
  const settleFrames = [];
  await new Promise((resolve) => {
    let last = performance.now();
    const until = last + 1500;
    const frame = (now) => {
      settleFrames.push(now - last);
      last = now;
      if (now < until) requestAnimationFrame(frame);
      else resolve();
    };
    requestAnimationFrame(frame);
  });
  observer.disconnect();

  const body = document.querySelector(".markdown-body");
  const sorted = [...frames].sort((a, b) => a - b);
  return {
    streamMs: Math.round(streamMs),
    updates,
    frames: frames.length,
    worstFrameMs: Math.round(sorted[sorted.length - 1]),
    p95FrameMs: Math.round(sorted[Math.floor(sorted.length * 0.95)]),
    framesOver50Ms: frames.filter((f) => f > 50).length,
    longTasksWhileStreaming: streamLongTasks,
    longTasksAll: longTasks.length,
    worstLongTaskMs: Math.round(Math.max(0, ...longTasks)),
    worstSettleFrameMs: Math.round(Math.max(...settleFrames)),
    renderedAll: body.textContent.includes(end),
    diagrams: body.querySelectorAll("[data-testid=mermaid-diagram] svg").length,
    katex: body.querySelectorAll(".katex").length,
    codeBlocks: body.querySelectorAll("pre code").length,
    tables: body.querySelectorAll("table").length,
  };
}

/** Traces the page's main thread; `stop` summarises its tasks by wall and CPU time. */
async function startTrace(page) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on("Tracing.dataCollected", ({ value }) => events.push(...value));
  await cdp.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline", transferMode: "ReportEvents" });
  return {
    async stop() {
      const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
      await cdp.send("Tracing.end");
      await complete;
      await cdp.detach();
      const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
      const tasks = events.filter((e) => e.name === "RunTask" && e.ph === "X" && main && e.pid === main.pid && e.tid === main.tid);
      const cpu = tasks.map((t) => (t.tdur ?? 0) / 1000);
      return {
        traceTasksOver50MsWall: tasks.filter((t) => t.dur / 1000 > 50).length,
        traceTasksOver50MsCpu: cpu.filter((ms) => ms > 50).length,
        traceWorstTaskCpuMs: Math.round(Math.max(0, ...cpu)),
        traceMainThreadCpuMs: Math.round(cpu.reduce((a, b) => a + b, 0)),
      };
    },
  };
}

async function main() {
  const reply = makeReply(Number(args.length));
  const server = await startStaticServer(args["ui-dir"], Number(args.port));
  const browser = await launchChromium();
  try {
    const page = await (await browser.newContext({ viewport: { width: 1000, height: 800 } })).newPage();
    await page.goto(`${server.url}/demo/markdown`);
    await page.waitForFunction(() => !!window.markdownHarness, null, { timeout: 60_000 });
    await page.locator(".markdown-body .katex").first().waitFor({ timeout: 60_000 });
    console.log(`reply: ${reply.length} characters; arriving ${args.chunk} per ${args["every-ms"]} ms; load average ${os.loadavg().map((l) => l.toFixed(1)).join(" ")}`);
    const modes = args.baseline ? [false, true] : [false];
    for (let run = 1; run <= Number(args.runs); run++) {
      for (const plain of modes) {
        const trace = await startTrace(page);
        const result = await page.evaluate(streamInPage, {
          reply,
          chunk: Number(args.chunk),
          everyMs: Number(args["every-ms"]),
          end: REPLY_END.trim(),
          plain,
        });
        const tasks = await trace.stop();
        console.log(`run ${run} ${plain ? "plain <pre>" : "MarkdownView"}: ${JSON.stringify({ ...result, ...tasks })}`);
      }
    }
  } finally {
    await browser.close();
    await server.stop();
  }
}

await main();
