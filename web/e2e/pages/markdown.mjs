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

/** Shows `content` in the view and waits for two frames, so React has committed it. */
export async function showMarkdown(page, content) {
  await page.evaluate((text) => window.markdownHarness.setContent(text), content);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

/** Console lines of the page that start with `prefix`, collected from now on. */
export function collectConsole(page, prefix) {
  const lines = [];
  page.on("console", (message) => {
    if (message.text().startsWith(prefix)) lines.push(message.text());
  });
  return lines;
}
