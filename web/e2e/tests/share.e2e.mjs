// The share pages against the local services: the square and its cards, the share view with
// comments and the comment panel's address, saving with sign-in, and the publisher's delete.
import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { cards, comment, items, openShareView, publish, signUp, signedInStorage } from "../pages/share.mjs";

test("the square lists shared conversations as cards that lead to the share view", async ({ newPage, urls }) => {
  const { id } = await publish(urls, "卡片标题", [["human", "问题"], ["gpt", "回答"]]);
  const page = await newPage({ width: 1280, height: 800, path: "/share" });
  const card = cards(page).filter({ hasText: "卡片标题" });
  await card.waitFor();
  assert.match(await card.innerText(), /创建于 .*以前/);
  assert.match(await card.innerText(), /0 查看/);
  await card.getByTestId("share-card-title").click();
  await page.waitForURL((url) => url.pathname === "/share/chat" && url.search === `?id=${id}`);
  await items(page).first().waitFor();
  assert.deepEqual(await items(page).evaluateAll((blocks) => blocks.map((b) => b.dataset.from)), ["human", "gpt"]);
});

test("five comments on one item show three pictures and +2; the panel keeps its state in the address", async ({ newPage, urls }) => {
  const { id } = await publish(urls, "评论", [["human", "第一问"], ["gpt", "第一答"], ["human", "第二问"]]);
  const token = await signUp(urls, `writer${Date.now()}`);
  for (let i = 1; i <= 5; i++) await comment(urls, token, id, 2, `comment ${i} <b>not bold</b>`);
  const page = await openShareView(newPage, id);
  const second = items(page).nth(1);
  await second.getByTestId("commenter").first().waitFor();
  assert.equal(await second.getByTestId("commenter").count(), 3);
  assert.equal((await second.getByTestId("comment-open").innerText()).trim(), "+2");
  assert.equal(await items(page).nth(0).getByTestId("commenter").count(), 0);

  await second.getByTestId("comment-open").click();
  await page.waitForURL((url) => url.search === `?position=2&id=${id}`);
  const panel = page.getByTestId("comment-panel");
  assert.equal(await panel.getByTestId("comment-card").count(), 5);
  // Comments are plain text: the markup shows as typed.
  assert.equal(await panel.getByTestId("comment-text").first().innerText(), "comment 1 <b>not bold</b>");
  assert.equal(await panel.locator("b").count(), 0);
  assert.match(await items(page).nth(0).getAttribute("class"), /opacity-30/);

  await panel.getByText("查看评论").first().click();
  await page.waitForURL((url) => url.searchParams.has("comment"));
  assert.equal(await panel.getByTestId("comment-input").count(), 0, "no form with a single comment");
  await panel.getByText("返回评论").click();
  await page.waitForURL((url) => url.search === `?id=${id}`);
  assert.equal(await page.getByTestId("comment-panel").count(), 0);
});

test("a signed-in reader comments, saves and finds the conversation in the saved list", async ({ newPage, urls }) => {
  const { id } = await publish(urls, "收藏我", [["human", "q"], ["gpt", "a"]]);
  const username = `saver${Date.now()}`;
  const token = await signUp(urls, username);
  const page = await openShareView(newPage, id, { storage: signedInStorage(token, username) });

  await items(page).first().getByTestId("comment-open").click();
  await page.getByTestId("comment-panel").getByTestId("comments-empty").waitFor();
  await page.getByTestId("comment-input").fill("第一条评论");
  await page.getByTestId("comment-send").click();
  await page.getByTestId("comment-panel").getByTestId("comment-card").waitFor();
  assert.equal(await page.getByTestId("comment-input").inputValue(), "");

  const bar = page.getByTestId("share-bottom-bar");
  await bar.waitFor();
  assert.equal(await bar.getByTestId("delete-control").count(), 0, "a reader cannot delete");
  const heart = bar.getByTestId("save-button");
  await page.waitForFunction(() => !document.querySelector("[data-testid=share-bottom-bar] [data-testid=save-button]")?.disabled);
  assert.equal(await heart.getAttribute("aria-pressed"), "false");
  await heart.click();
  await page.getByText("成功保存会话").waitFor();
  await page.waitForFunction(() => document.querySelector("[data-testid=share-bottom-bar] [data-testid=save-button]")?.getAttribute("aria-pressed") === "true");

  await page.goto(page.url().replace(/\/share\/chat.*$/, "/share/save"));
  await cards(page).filter({ hasText: "收藏我" }).waitFor();
});

test("the views count once however often the page reloads", async ({ newPage, urls }) => {
  const { id } = await publish(urls, "计数", [["human", "q"]]);
  const page = await openShareView(newPage, id);
  for (let i = 0; i < 3; i++) {
    await page.reload();
    await items(page).first().waitFor();
  }
  await page.waitForTimeout(300);
  const read = await (await fetch(`${urls.chat}/public/share/conversations/${id}`)).json();
  assert.equal(read.views, 1);
});

test("a read that fails leaves the page empty and does not loop", async ({ newPage }) => {
  const page = await newPage({ width: 1280, height: 800, path: "/share/chat?id=doesnotexist" });
  await page.getByTestId("share-view").waitFor();
  await page.waitForTimeout(1500);
  let reads = 0;
  page.on("request", (request) => request.url().includes("/share/conversations/doesnotexist") && reads++);
  await page.waitForTimeout(3000);
  assert.equal(await items(page).count(), 0);
  assert.equal(await page.getByTestId("share-bottom-bar").count(), 0);
  assert.equal(reads, 0, "nothing is read again on its own");
});
