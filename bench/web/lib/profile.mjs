// Where a benchmark's time goes: a Chromium trace of the renderer's main thread, summed by
// event (layout, style, paint, image decode, script), and a sampled CPU profile summed by
// function. Both through the DevTools protocol of playwright-core's CDP session.
//
//   const probe = await startProfile(page);   ... the work ...   console.log(await probe.stop());

const TRACE_CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "disabled-by-default-devtools.timeline.frame",
  "blink",
  "v8.execute",
].join(",");

/** Exclusive time per event name on the main thread of the page's renderer, in ms. */
function summariseTrace(events) {
  const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
  if (!main) return [];
  const onMain = events
    .filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X" && typeof e.dur === "number")
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  // Complete events nest; a parent's own time is its duration less its children's.
  const self = new Map();
  const stack = [];
  for (const event of onMain) {
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= event.ts) stack.pop();
    const parent = stack.at(-1);
    if (parent) parent.child += event.dur;
    const entry = { ts: event.ts, dur: event.dur, name: event.name, child: 0 };
    stack.push(entry);
    event.entry = entry;
  }
  for (const event of onMain) {
    const { name, dur, child } = event.entry;
    self.set(name, (self.get(name) ?? 0) + Math.max(0, dur - child));
  }
  return [...self.entries()].map(([name, us]) => ({ name, ms: us / 1000 })).sort((a, b) => b.ms - a.ms);
}

/** Self time per function (name, script and line) of a sampled profile, in ms. */
function summariseProfile(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const hits = new Map();
  const { samples, timeDeltas } = profile;
  for (let i = 0; i < samples.length; i++) hits.set(samples[i], (hits.get(samples[i]) ?? 0) + (timeDeltas[i] ?? 0));
  const self = new Map();
  for (const [id, us] of hits) {
    const { functionName, url, lineNumber, columnNumber } = byId.get(id).callFrame;
    const script = url ? url.replace(/^.*\//, "") : "";
    const key = `${functionName || "(anonymous)"} ${script}:${lineNumber + 1}:${columnNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + us);
  }
  return [...self.entries()].map(([name, us]) => ({ name, ms: us / 1000 })).sort((a, b) => b.ms - a.ms);
}

/** Self time per script of a sampled profile, in ms. */
function summariseScripts(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  profile.samples.forEach((id, i) => {
    const url = byId.get(id).callFrame.url;
    const script = url ? url.replace(/^.*\//, "") : "(native, idle or collector)";
    self.set(script, (self.get(script) ?? 0) + (profile.timeDeltas[i] ?? 0));
  });
  return [...self.entries()].map(([name, us]) => ({ name, ms: us / 1000 })).sort((a, b) => b.ms - a.ms);
}

export async function startProfile(page, { trace = true, cpu = true } = {}) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  if (trace) {
    cdp.on("Tracing.dataCollected", ({ value }) => events.push(...value));
    await cdp.send("Tracing.start", { categories: TRACE_CATEGORIES, transferMode: "ReportEvents" });
  }
  if (cpu) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
  }
  return {
    /** The top `limit` entries of each summary, as printable lines. */
    async stop(limit = 15) {
      const lines = [];
      if (cpu) {
        const { profile } = await cdp.send("Profiler.stop");
        lines.push("  CPU profile, self time by function:");
        for (const { name, ms } of summariseProfile(profile).slice(0, limit)) lines.push(`    ${ms.toFixed(1).padStart(8)} ms  ${name}`);
        lines.push("  CPU profile, self time by script:");
        for (const { name, ms } of summariseScripts(profile).slice(0, limit)) lines.push(`    ${ms.toFixed(1).padStart(8)} ms  ${name}`);
      }
      if (trace) {
        const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
        await cdp.send("Tracing.end");
        await done;
        lines.push("  trace, main thread self time by event:");
        for (const { name, ms } of summariseTrace(events).slice(0, limit)) lines.push(`    ${ms.toFixed(1).padStart(8)} ms  ${name}`);
      }
      await cdp.detach();
      return lines.join("\n");
    },
  };
}
