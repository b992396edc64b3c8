// End-to-end runner: starts the local services on their default ports with a fresh
// data folder, serving the exported front end from out/, then runs every
// e2e/tests/*.e2e.mjs file in Chromium. A new test file needs nothing else.
//
// Settings (environment):
//   QUORVEL_SERVICES_BIN      services executable (default: build/services/quorvel-services)
//   QUORVEL_E2E_UI_DIR        exported front end to serve (default: out/ at the repository root)
//   QUORVEL_E2E_STATIC_DIR    development only: serve this folder with a plain static
//                             server instead of starting the services
//   QUORVEL_E2E_FILTER        run only tests whose file or name contains this text
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchChromium } from "./lib/browser.mjs";
import { registeredTests, setCurrentFile } from "./lib/harness.mjs";
import { ensurePortFree } from "./lib/ports.mjs";
import { startServices } from "./lib/services.mjs";
import { startStaticServer } from "./lib/static-server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const repoRoot = path.resolve(here, "../..");
// The export is built against these addresses, so the services must listen exactly there.
const PORTS = { chat: 8170, objectStore: 8171, ui: 8172, inpaint: 8173, speech: 8174 };

async function loadTests() {
  const testsDir = path.join(here, "tests");
  const files = fs.readdirSync(testsDir).filter((f) => f.endsWith(".e2e.mjs")).sort();
  for (const file of files) {
    setCurrentFile(file);
    await import(pathToFileURL(path.join(testsDir, file)).href);
  }
  const filter = process.env.QUORVEL_E2E_FILTER;
  return registeredTests().filter((t) => !filter || t.file.includes(filter) || t.name.includes(filter));
}

async function startBackend() {
  const staticDir = process.env.QUORVEL_E2E_STATIC_DIR;
  if (staticDir) {
    await ensurePortFree(PORTS.ui, "front-end server");
    const server = await startStaticServer(staticDir, PORTS.ui);
    console.log(`e2e: serving ${staticDir} at ${server.url} (static server, no services)`);
    return { urls: { ui: server.url }, stop: server.stop, log: () => "" };
  }
  await ensurePortFree(PORTS.chat, "chat service");
  await ensurePortFree(PORTS.objectStore, "object store");
  await ensurePortFree(PORTS.ui, "front-end server");
  await ensurePortFree(PORTS.inpaint, "inpainting service");
  await ensurePortFree(PORTS.speech, "speech gateway");
  const uiDir = path.resolve(process.env.QUORVEL_E2E_UI_DIR || path.join(repoRoot, "out"));
  if (!fs.existsSync(path.join(uiDir, "index.html"))) {
    throw new Error(`no exported front end in ${uiDir} (run scripts/build.sh or npm run build)`);
  }
  const binary = process.env.QUORVEL_SERVICES_BIN || path.join(repoRoot, "build/services/quorvel-services");
  const services = await startServices({ binary, uiDir, ports: PORTS });
  console.log(`e2e: services at ${JSON.stringify(services.urls)}`);
  return services;
}

function withTimeout(promise, ms, name) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer)).catch((error) => {
    error.message = `${name}: ${error.message}`;
    throw error;
  });
}

// The app talks to the configured local services only: any other host is a leak.
function isForeign(url) {
  const { protocol, hostname } = new URL(url);
  // These schemes reach no host (a javascript: address is the page's own business, and the
  // hostile-reply tests check that it never runs).
  if (["data:", "blob:", "about:", "javascript:"].includes(protocol)) return false;
  return !["127.0.0.1", "localhost"].includes(hostname);
}

async function runTest(browser, backend, t) {
  const contexts = [];
  const pageErrors = [];
  const foreignRequests = [];
  // Chinese is the interface's base language, so tests see it unless they ask for another.
  const newPage = async ({ width = 1280, height = 800, scale = 1, locale = "zh-CN", storage = {}, path: route } = {}) => {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale, locale });
    contexts.push(context);
    context.on("request", (request) => {
      if (isForeign(request.url())) foreignRequests.push(request.url());
    });
    if (Object.keys(storage).length > 0) {
      // Seeded before any page script runs, once per context (not on reloads).
      await context.addInitScript((entries) => {
        if (sessionStorage.getItem("__e2e_seeded")) return;
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
        sessionStorage.setItem("__e2e_seeded", "1");
      }, storage);
    }
    const page = await context.newPage();
    page.on("pageerror", (error) => pageErrors.push(error));
    if (route !== undefined) await page.goto(backend.urls.ui + route);
    return page;
  };
  try {
    await withTimeout(t.fn({ newPage, baseUrl: backend.urls.ui, urls: backend.urls }), t.timeout, t.name);
    if (pageErrors.length > 0) {
      throw new Error(`uncaught error in the page: ${pageErrors.map((e) => e.stack ?? e.message).join("\n")}`);
    }
    if (foreignRequests.length > 0) {
      throw new Error(`the page asked hosts other than the local services: ${[...new Set(foreignRequests)].join(", ")}`);
    }
  } finally {
    await Promise.all(contexts.map((c) => c.close().catch(() => {})));
  }
}

async function main() {
  const tests = await loadTests();
  let backend;
  let browser;
  let passed = 0;
  let failed = 0;
  // Repeated at the end so the names survive in a log that keeps only its tail.
  const failures = [];
  try {
    backend = await startBackend();
    browser = await launchChromium();
    for (const t of tests) {
      const started = Date.now();
      try {
        await runTest(browser, backend, t);
        passed++;
        console.log(`  ✓ ${t.file} › ${t.name} (${Date.now() - started} ms)`);
      } catch (error) {
        failed++;
        failures.push(`${t.file} › ${t.name}: ${String(error.message ?? error).split("\n")[0]}`);
        console.log(`  ✗ ${t.file} › ${t.name}\n    ${String(error.stack ?? error).replace(/\n/g, "\n    ")}`);
      }
    }
  } catch (error) {
    failed++;
    console.error(`e2e: ${error.message}`);
  } finally {
    await browser?.close().catch(() => {});
    await backend?.stop().catch(() => {});
  }
  for (const failure of failures) console.log(`  failed: ${failure}`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed > 0 ? 1 : 0;
}

await main();
