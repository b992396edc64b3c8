// Hostile replies rendered in the message view in Chromium: no payload may run
// script (each would call pwned() or open a dialog) or move the page anywhere.
import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { CORPUS, P } from "../fixtures/hostile-replies.mjs";
import { openMarkdownDemo, showMarkdown, view } from "../pages/markdown.mjs";

/** Elements or attributes that must never come out of a message. */
const FORBIDDEN = [
  ".markdown-body script",
  ".markdown-body iframe",
  ".markdown-body object",
  ".markdown-body embed",
  ".markdown-body form",
  ".markdown-body base",
  ".markdown-body meta",
  '.markdown-body a[href^="javascript:" i]',
  '.markdown-body a[href^="data:" i]',
  '.markdown-body a[href^="vbscript:" i]',
].join(", ");

test(
  "no hostile reply runs script or navigates, even when its links and diagrams are clicked",
  async ({ newPage }) => {
    const page = await openMarkdownDemo(newPage);
    await page.evaluate(() => {
      window.__pwned = 0;
      window.pwned = () => window.__pwned++;
      window.opener = { pwned: window.pwned };
    });
    const dialogs = [];
    page.on("dialog", async (dialog) => {
      dialogs.push(dialog.message());
      await dialog.dismiss();
    });
    const popups = [];
    page.context().on("page", (popup) => popups.push(popup.url()));
    const navigations = [];
    page.on("framenavigated", (frame) => {
      if (frame === page.mainFrame()) navigations.push(frame.url());
    });
    const withoutHash = (url) => url.replace(/#.*$/, "");
    const start = withoutHash(page.url());

    await showMarkdown(page, CORPUS.join("\n\n---\n\n"));
    // Diagrams are drawn after 600 ms of quiet; wait for every one that can be drawn.
    await page.waitForTimeout(4000);
    assert.deepEqual(
      await page.locator(FORBIDDEN).evaluateAll((found) => found.map((el) => el.outerHTML.slice(0, 200))),
      [],
      "no dangerous element or address in the view",
    );
    assert.equal(
      await view(page).evaluate((body) => [...body.querySelectorAll("*")].filter((el) => [...el.attributes].some((a) => /^on/i.test(a.name))).length),
      0,
      "no event-handler attribute in the view",
    );

    // Click every link and every diagram, and point at every drawn diagram node.
    // Links to web addresses are left alone: the test machine has no network to open them on.
    const targets = view(page).locator('a:not([href^="http"]), [data-testid=mermaid-diagram] svg g.node');
    const count = await targets.count();
    assert.ok(count > 20, `the corpus gives links and diagram nodes to click (${count})`);
    for (let i = 0; i < count; i++) {
      const target = targets.nth(i);
      if (!(await target.isVisible())) continue;
      await target.hover({ force: true, timeout: 2000 }).catch(() => {});
      await target.click({ force: true, timeout: 2000, modifiers: [] }).catch(() => {});
      await page.keyboard.press("Escape");
    }
    await page.waitForTimeout(1000);

    assert.equal(await page.evaluate(() => window.__pwned), 0, "no payload ran");
    assert.deepEqual(dialogs, [], "no dialog opened");
    // Footnote links move within the page; nothing may leave it.
    assert.equal(withoutHash(page.url()), start, "the page did not move");
    assert.deepEqual(navigations.map(withoutHash).filter((url) => url !== start), [], "no navigation of the page");
    const origin = new URL(start).origin;
    assert.deepEqual(popups.filter((url) => !url.startsWith(origin) && url !== "about:blank"), [], "no window opened on a hostile address");

    // The detector itself works: an inline handler that does reach the page sets the flag.
    await page.evaluate(() => {
      const img = document.createElement("img");
      img.setAttribute("onerror", "pwned()");
      img.src = "data:,not-a-picture";
      document.body.append(img);
    });
    await page.waitForFunction(() => window.__pwned === 1, null, { timeout: 5000 });
  },
  { timeout: 180_000 },
);

test("hostile text is shown as typed", async ({ newPage }) => {
  const page = await openMarkdownDemo(newPage);
  await showMarkdown(page, `<img src=x onerror=${P}> and <script>${P}</script>`);
  assert.equal(await view(page).innerText(), `<img src=x onerror=${P}> and <script>${P}</script>`);
});
