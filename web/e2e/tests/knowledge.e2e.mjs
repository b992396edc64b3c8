import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { messageText, send, waitForReply } from "../pages/chat.mjs";
import { addDocument, base, createBase, documentRow, documents, openKnowledge, segments, statusOf } from "../pages/knowledge.mjs";
import { makeUser, signedInStorage } from "../pages/settings.mjs";

const LAUNCH_NOTES = [
  "# 发布计划",
  "",
  "新版本的发布会定在十二月十八日上午十点，在三号会议室举行。",
  "",
  "The beta closes on December 16, and the release notes are due the day before the launch.",
].join("\n");

test(
  "a document added to a base reaches 已就绪, and a chat with the base answers by quoting it",
  async ({ newPage, urls }) => {
    const user = await makeUser(urls, "knowledge");
    const page = await openKnowledge(newPage, { storage: signedInStorage(user) });
    const name = await createBase(page);

    await base(page, name).getByRole("button", { name, exact: true }).click();
    await page.getByTestId("knowledge-crumb-base").filter({ hasText: name }).waitFor();
    await addDocument(page, "launch.md", LAUNCH_NOTES);
    await documentRow(page, "launch.md").waitFor();
    await statusOf(page, "launch.md").getByText("已就绪").waitFor({ timeout: 30_000 });

    // The segments of the document.
    await documentRow(page, "launch.md").getByRole("button", { name: "launch.md" }).click();
    await segments(page).first().waitFor();
    assert.match(await segments(page).first().innerText(), /第1段 （ 字符：\d+）/);
    await page.getByTestId("knowledge-close").click();
    await page.getByTestId("knowledge-close").click();

    await base(page, name).getByRole("button", { name: "对话" }).click();
    await page.waitForURL(/\/chat/);
    await send(page, "发布会在哪一天举行？");
    await waitForReply(page);
    // The reply's body is drawn by the message renderer, loaded on first use: read it once drawn.
    const reply = await messageText(page, -1);
    assert.match(reply, /十二月十八日上午十点/);
    assert.match(reply, /launch\.md/);
  },
  { timeout: 120_000 },
);

test("a document the service cannot read is shown as failed, not left parsing", async ({ newPage, urls }) => {
  const user = await makeUser(urls, "knowledge-bad");
  const page = await openKnowledge(newPage, { storage: signedInStorage(user) });
  const name = await createBase(page);
  await base(page, name).getByRole("button", { name, exact: true }).click();
  await addDocument(page, "scan.pdf", "%PDF-1.4 this is no PDF", "application/pdf");
  await statusOf(page, "scan.pdf").getByText("失败").waitFor({ timeout: 30_000 });
  assert.equal(await statusOf(page, "scan.pdf").getByRole("progressbar").count(), 0);
});

test("a base of 300 documents draws the rows near the screen, reaches the last one and sorts them all by size", async ({ newPage, urls }) => {
  const user = await makeUser(urls, "knowledge-long");
  const post = async (path, body) => {
    const response = await fetch(`${urls.chat}/api/document${path}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Access-Token": user.token },
      body: JSON.stringify(body),
    });
    assert.equal((await response.json()).success, true, path);
  };
  const baseId = `long-${Date.now()}`;
  await post("/saveBase", { id: baseId, name: "长列表" });
  const COUNT = 300;
  // Sizes in a scrambled order, so that the largest document is neither the first nor the last added.
  const size = (i) => ((i * 7919) % COUNT) * 1000 + 1;
  for (let start = 0; start < COUNT; start += 25) {
    await Promise.all(
      Array.from({ length: 25 }, (_, k) => {
        const i = start + k;
        return post("/saveDocument", {
          id: `${baseId}-${String(i).padStart(3, "0")}`, name: `doc-${String(i).padStart(3, "0")}.md`, type: "md",
          path: `upload/doc-${i}.md`, baseId, size: size(i), status: "indexed", updateAt: new Date(Date.UTC(2026, 11, 1) + i * 60_000).toISOString(),
        });
      }),
    );
  }
  const largest = Array.from({ length: COUNT }, (_, i) => i).reduce((a, b) => (size(b) > size(a) ? b : a));

  const page = await openKnowledge(newPage, { storage: signedInStorage(user) });
  await base(page, "长列表").getByRole("button", { name: "长列表", exact: true }).click();
  await documentRow(page, "doc-000.md").waitFor();
  const drawn = await documents(page).count();
  assert.ok(drawn > 5 && drawn < 80, `${drawn} of ${COUNT} rows drawn`);
  assert.equal(await page.getByTestId("knowledge-documents").getAttribute("aria-rowcount"), String(COUNT + 1));

  // Rows are measured as they are drawn, so the end may move: scroll until the last one shows.
  await page.waitForFunction(
    () => {
      const scroller = document.querySelector('[data-testid="knowledge-documents"]').closest(".overflow-auto");
      scroller.scrollTop = scroller.scrollHeight;
      return [...document.querySelectorAll('[data-testid="knowledge-document"]')].some((row) => row.textContent.includes("doc-299.md"));
    },
    null,
    { polling: 200 },
  );
  assert.equal(await documentRow(page, "doc-000.md").count(), 0, "the first row left the page");

  // Sorting orders every document, not only the drawn ones: the largest comes first.
  await page.evaluate(() => (document.querySelector('[data-testid="knowledge-documents"]').closest(".overflow-auto").scrollTop = 0));
  await page.getByRole("button", { name: "大小", exact: true }).click();
  await page.waitForFunction(
    (name) => document.querySelector('[data-testid="knowledge-document"] button')?.textContent === name,
    `doc-${String(largest).padStart(3, "0")}.md`,
  );
  assert.equal(await page.getByRole("columnheader", { name: /大小/ }).getAttribute("aria-sort"), "descending");
}, { timeout: 120_000 });
