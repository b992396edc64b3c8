// The share square with hundreds of conversations: only the cards near the screen are drawn,
// the list scrolls to its last card with the frame (wide) or the window (narrow), and a heart
// that scrolls away and back keeps its state without asking the service again.
import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { cards, publish, signUp, signedInStorage } from "../pages/share.mjs";

const SHARES = 300;

/** Publishes `SHARES` conversations titled `${tag} N`; returns their ids, oldest first. */
async function publishMany(urls, tag) {
  const ids = [];
  for (let start = 0; start < SHARES; start += 25) {
    const batch = Array.from({ length: Math.min(25, SHARES - start) }, (_, i) => publish(urls, `${tag} ${start + i}`, [["human", "q"], ["gpt", "a"]]));
    ids.push(...(await Promise.all(batch)).map((answer) => answer.id));
  }
  return ids;
}

/** Scrolls what scrolls the list (the frame's content, else the window) to `where`: "end" or "top". */
function scrollList(page, where) {
  return page.evaluate((to) => {
    let scroller = document.querySelector("[data-testid=share-cards]").parentElement;
    while (scroller && !/(auto|scroll)/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
    scroller ??= document.scrollingElement;
    scroller.scrollTop = to === "end" ? scroller.scrollHeight : 0;
  }, where);
}

let published;
async function square(urls) {
  published ??= (async () => {
    const ids = await publishMany(urls, `square${Date.now()}`);
    // The service's order (newest first; ties of one moment by arrival) is what the page shows.
    const list = await (await fetch(`${urls.chat}/public/share/conversations`)).json();
    assert.ok(ids.every((id) => list.some((summary) => summary.id === id)));
    return { first: list[0], last: list.at(-1), total: list.length };
  })();
  return published;
}

for (const [name, width, height] of [
  ["a wide window, where the frame scrolls", 1280, 800],
  ["a narrow window, where the window scrolls", 400, 800],
]) {
  test(`the square draws only the cards near the screen and reaches the last one, in ${name}`, async ({ newPage, urls }) => {
    const { first, last, total } = await square(urls);
    assert.ok(total >= SHARES);
    const page = await newPage({ width, height, path: "/share" });
    await cards(page).first().waitFor({ timeout: 30_000 });
    const drawn = await cards(page).count();
    assert.ok(drawn > 2 && drawn < 40, `${drawn} of ${total} cards drawn`);
    assert.equal(await cards(page).first().getByTestId("share-card-title").innerText(), first.title, "newest first");

    // Cards are measured as they are drawn, so the end may move: scroll until the last one shows.
    await page.waitForFunction(
      (title) => {
        let scroller = document.querySelector("[data-testid=share-cards]").parentElement;
        while (scroller && !/(auto|scroll)/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
        scroller ??= document.scrollingElement;
        scroller.scrollTop = scroller.scrollHeight;
        return [...document.querySelectorAll("[data-testid=share-card-title]")].some((link) => link.textContent === title);
      },
      last.title,
      { timeout: 30_000, polling: 200 },
    );
    assert.ok((await cards(page).count()) < 40, "the end of the list is drawn without the rest");
    assert.equal(await cards(page).filter({ hasText: first.title }).count(), 0, "the first card left the page");
  }, { timeout: 120_000 });
}

test("a heart reads its state once and keeps a change while its card scrolls away and back", async ({ newPage, urls }) => {
  const { first, last } = await square(urls);
  const newest = first.id;
  const username = `heart${Date.now()}`;
  const token = await signUp(urls, username);
  const page = await newPage({ width: 1280, height: 800, storage: signedInStorage(token, username) });
  const reads = new Map();
  page.on("request", (request) => {
    const match = request.method() === "GET" && request.url().match(/\/api\/share\/conversations\/([^/]+)\/save$/);
    if (match) reads.set(match[1], (reads.get(match[1]) ?? 0) + 1);
  });
  await page.goto(`${urls.ui}/share`);
  const heart = cards(page).first().getByTestId("save-button");
  await heart.waitFor();
  await page.waitForFunction(() => {
    const button = document.querySelector("[data-testid=share-card] [data-testid=save-button]");
    return button && !button.disabled;
  });
  assert.equal(reads.get(newest), 1, "read when first in view");
  assert.equal(reads.get(last.id) ?? 0, 0, "a card far below has not asked");

  await heart.click();
  await page.getByText("成功保存会话").waitFor();
  await page.waitForFunction(() => document.querySelector("[data-testid=share-card] [data-testid=save-button]")?.getAttribute("aria-pressed") === "true");
  assert.equal(await heart.getByTestId("save-count").innerText(), "1");
  const readsAfterSaving = reads.get(newest);

  await scrollList(page, "end");
  const firstShown = (title) => document.querySelector("[data-testid=share-card-title]")?.textContent === title;
  await page.waitForFunction(`!(${firstShown})(${JSON.stringify(first.title)})`);
  await scrollList(page, "top");
  await page.waitForFunction(firstShown, first.title);
  const back = cards(page).first().getByTestId("save-button");
  assert.equal(await back.getAttribute("aria-pressed"), "true");
  assert.equal(await back.getByTestId("save-count").innerText(), "1", "the count keeps the user's own save");
  assert.equal(reads.get(newest), readsAfterSaving, "no second read on the way back");
}, { timeout: 120_000 });

/** Waits until the focus is in the drawn card of this index; returns that card's title and whether the title has the focus. */
async function focusedCard(page, index) {
  await page.waitForFunction((i) => document.activeElement?.closest("[data-index]")?.dataset.index === String(i), index, { timeout: 30_000 });
  return page.evaluate(() => {
    const focused = document.activeElement;
    return {
      title: focused.closest("[data-index]").querySelector("[data-testid=share-card-title]").textContent,
      onTitle: focused.dataset.testid === "share-card-title",
    };
  });
}

test("every one of 1,000 cards is reachable from the keyboard, drawn or not", async ({ newPage, urls }) => {
  await square(urls);
  const existing = (await (await fetch(`${urls.chat}/public/share/conversations`)).json()).length;
  for (let start = existing; start < 1000; start += 25) {
    await Promise.all(Array.from({ length: Math.min(25, 1000 - start) }, (_, i) => publish(urls, `keys ${start + i}`, [["human", "q"], ["gpt", "a"]])));
  }
  const list = await (await fetch(`${urls.chat}/public/share/conversations`)).json();
  assert.ok(list.length >= 1000, `${list.length} conversations`);
  const page = await newPage({ width: 1280, height: 800, path: "/share" });
  await cards(page).first().waitFor({ timeout: 30_000 });
  const drawn = await cards(page).count();
  await cards(page).first().getByTestId("share-card-title").focus();

  // Tab through every stop of the first cards, past those drawn at the start. A card has four
  // links and the heart, which is skipped while it reads its state, so Tab is pressed until the
  // focus enters the next card, and it must enter at the title.
  const walk = drawn + 10;
  for (let i = 1; i <= walk; i++) {
    for (let presses = 0; ; presses++) {
      assert.ok(presses < 6, `Tab never left card ${i}`);
      await page.evaluate(() => (window.__focusedBefore = document.activeElement));
      await page.keyboard.press("Tab");
      await page.waitForFunction(() => document.activeElement !== window.__focusedBefore, null, { timeout: 30_000 });
      if (await page.evaluate((index) => document.activeElement.closest("[data-index]")?.dataset.index === String(index), i)) break;
    }
    assert.deepEqual(await focusedCard(page, i), { title: list[i].title, onTitle: true }, `Tab reaches card ${i + 1}`);
  }
  await page.keyboard.press("Shift+Tab");
  assert.deepEqual(await focusedCard(page, walk - 1), { title: list[walk - 1].title, onTitle: false }, "Shift+Tab goes back to the previous card's last stop");

  await page.keyboard.press("End");
  assert.deepEqual(await focusedCard(page, list.length - 1), { title: list.at(-1).title, onTitle: true }, "End reaches the last card");
  // The list measures the cards it has just drawn at the end and may still move them: let it
  // settle (the focused card still for ten frames) before the next key.
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        let last;
        let still = 0;
        const tick = () => {
          const top = document.activeElement?.getBoundingClientRect().top;
          still = top === last ? still + 1 : 0;
          last = top;
          if (still >= 10) resolve();
          else requestAnimationFrame(tick);
        };
        tick();
      }),
  );
  await page.keyboard.press("Shift+Tab");
  await focusedCard(page, list.length - 2);
  await page.keyboard.press("ArrowUp");
  assert.deepEqual(await focusedCard(page, list.length - 3), { title: list.at(-3).title, onTitle: true }, "ArrowUp moves one card");
  await page.keyboard.press("Home");
  assert.deepEqual(await focusedCard(page, 0), { title: list[0].title, onTitle: true }, "Home returns to the first card");
  assert.ok((await cards(page).count()) < 40, "the list still draws only the cards near the screen");
}, { timeout: 240_000 });
