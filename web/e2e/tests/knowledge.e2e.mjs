import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { messageText, send, waitForReply } from "../pages/chat.mjs";
import { addDocument, base, createBase, documentRow, openKnowledge, segments, statusOf } from "../pages/knowledge.mjs";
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
