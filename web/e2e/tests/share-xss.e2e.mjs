// The hostile-reply corpus published straight to the service (as anyone could) and read in the
// share view: the answers' HTML is sanitised, the questions are plain text.
import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { CORPUS, P } from "../fixtures/hostile-replies.mjs";
import { items, publish, watchForHostility } from "../pages/share.mjs";

const VIEW = "[data-testid=share-view]";
const FORBIDDEN = [
  ...["script", "iframe", "object", "embed", "form", "base", "meta", "style", 'a[href^="javascript:" i]', 'a[href^="data:" i]', 'a[href^="vbscript:" i]'].map((s) => `${VIEW} ${s}`),
  // The page's own icons are SVG; an answer may hold none.
  `${VIEW} [data-testid=share-answer] svg`,
].join(", ");

test(
  "no hostile shared answer runs script or navigates, even when its links are clicked",
  async ({ newPage, urls, baseUrl }) => {
    const shared = CORPUS.flatMap((payload) => [["gpt", payload], ["human", payload]]);
    const { id } = await publish(urls, `<img src=x onerror=${P}>`, shared);
    const page = await newPage({ width: 1280, height: 800, path: "/share" });
    const watch = await watchForHostility(page);
    // The square shows the hostile title as text.
    await page.getByText(`<img src=x onerror=${P}>`).first().waitFor();
    const address = `${baseUrl}/share/chat?id=${id}`;
    await page.goto(address);
    await items(page).first().waitFor();
    assert.equal(await items(page).count(), shared.length);

    assert.deepEqual(await page.locator(FORBIDDEN).evaluateAll((found) => found.map((el) => el.outerHTML.slice(0, 200))), [], "nothing active in the view");
    assert.equal(
      await page.locator(VIEW).evaluate((view) => [...view.querySelectorAll("*")].filter((el) => [...el.attributes].some((a) => /^on/i.test(a.name))).length),
      0,
      "no event-handler attribute",
    );
    // Questions are shown exactly as typed.
    assert.equal(await items(page).nth(1).innerText(), CORPUS[0]);

    const links = page.locator(`${VIEW} [data-testid=share-answer] a:not([href^="http"])`);
    const count = await links.count();
    for (let i = 0; i < count; i++) {
      await links.nth(i).click({ force: true, timeout: 2000 }).catch(() => {});
      await page.keyboard.press("Escape");
    }
    await page.waitForTimeout(1000);
    await watch.check(assert, address);
  },
  { timeout: 180_000 },
);
