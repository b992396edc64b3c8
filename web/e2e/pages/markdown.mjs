// Page object of the message view's demo page ("/demo/markdown"): puts a text
// into the view through `window.markdownHarness` and waits until it is drawn.

export const DEMO_ROUTE = "/demo/markdown";

/** Opens the demo page and waits until the harness and the lazily loaded renderer are ready. */
export async function openMarkdownDemo(newPage, options = {}) {
  const page = await newPage({ ...options, path: DEMO_ROUTE });
  await page.waitForFunction(() => !!window.markdownHarness);
  await page.locator(".markdown-body .katex").first().waitFor();
  return page;
}

export function view(page) {
  return page.locator(".markdown-body");
}

const lastContent = new WeakMap();

/**
 * Shows `content` in the view and waits until the drawing has settled: the view changed (unless
 * the same text was shown again), no loading dots remain and the markup stayed the same for five
 * frames. Two frames were not enough on a busy machine, where the renderer draws in the background.
 */
export async function showMarkdown(page, content) {
  const sameText = lastContent.get(page) === content;
  lastContent.set(page, content);
  const before = sameText ? null : await page.evaluate(() => document.querySelector(".markdown-body")?.innerHTML ?? "");
  await page.evaluate((text) => window.markdownHarness.setContent(text), content);
  await page.waitForFunction(
    (previous) => {
      const html = document.querySelector(".markdown-body")?.innerHTML ?? "";
      const settling = html === previous || document.querySelector("[data-testid=markdown-loading]");
      window.__markdownStableFrames = !settling && html === window.__markdownLastHtml ? (window.__markdownStableFrames ?? 0) + 1 : 0;
      window.__markdownLastHtml = html;
      return window.__markdownStableFrames >= 5;
    },
    before,
    { polling: "raf", timeout: 60_000 },
  );
}

/** Console lines of the page that start with `prefix`, collected from now on. */
export function collectConsole(page, prefix) {
  const lines = [];
  page.on("console", (message) => {
    if (message.text().startsWith(prefix)) lines.push(message.text());
  });
  return lines;
}
