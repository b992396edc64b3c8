import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { configStorage, input, messages, openChat, send, waitForReply } from "../pages/chat.mjs";

/** The global model settings with a model name that asks the local service for a test mode. */
function modelStorage(model) {
  return configStorage({
    modelConfig: {
      model,
      temperature: 1,
      top_p: 1,
      max_tokens: 2000,
      presence_penalty: 0,
      frequency_penalty: 0,
      sendMemory: true,
      stream: true,
      historyMessageCount: 4,
      compressMessageLengthThreshold: 1000,
      enableInjectSystemPrompts: true,
      template: "{{input}}",
      provider: { id: "LangChain", providerName: "阿里云", providerType: "LangChain" },
    },
  });
}

/** Pastes pictures into the input box; `broken` pastes bytes that are no picture. */
async function pastePicture(page, { broken = false } = {}) {
  await page.getByTestId("chat-input").evaluate(async (box, broken) => {
    let blob;
    if (broken) {
      blob = new Blob([new Uint8Array([1, 2, 3, 4])], { type: "image/png" });
    } else {
      const canvas = document.createElement("canvas");
      canvas.width = 40;
      canvas.height = 30;
      canvas.getContext("2d").fillRect(0, 0, 20, 20);
      blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
    }
    const data = new DataTransfer();
    data.items.add(new File([blob], "picture.png", { type: "image/png" }));
    box.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, broken);
}

async function waitForAttachments(page, count) {
  await page.waitForFunction(
    (n) => document.querySelectorAll('[data-testid="attachment"]').length === n && !document.querySelector('[data-testid="uploading"]'),
    count,
  );
}

test("a fourth pasted picture is dropped, a broken one too, and the three go with the message", async ({ newPage }) => {
  const page = await openChat(newPage);
  for (let i = 1; i <= 3; i++) {
    await pastePicture(page);
    await waitForAttachments(page, i);
  }
  await pastePicture(page);
  await page.waitForTimeout(300);
  await waitForAttachments(page, 3);
  assert.equal(await input(page).inputValue(), "", "a pasted picture is not pasted as text");
  const sources = await page.getByTestId("attachment").locator("img").evaluateAll((imgs) => imgs.map((i) => i.src));
  assert.ok(sources.every((src) => src.startsWith("data:image/jpeg") && src.length < 262_144));

  await page.getByTestId("attachment").first().hover();
  await page.getByTestId("attachment").first().getByRole("button").click();
  await waitForAttachments(page, 2);
  await pastePicture(page, { broken: true });
  await waitForAttachments(page, 2);

  await send(page, "two pictures");
  await waitForReply(page);
  assert.equal(await messages(page).nth(-2).locator('img[src^="data:image/jpeg"]').count(), 2, "the question shows its pictures");
  assert.equal(await page.getByTestId("attachment").count(), 0, "and the box is empty again");
}, { timeout: 120_000 });

test("a streaming reply stops from its own action, and the bar's stop shows while it runs", async ({ newPage }) => {
  const page = await openChat(newPage, { storage: modelStorage("quorvel-test-slow:300") });
  await send(page, "talk slowly");
  const streaming = page.locator('[data-testid="chat-message"][data-streaming]');
  await streaming.getByTestId("message-body").getByText(/\S/).first().waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: "停止响应" }).waitFor();
  await streaming.hover();
  await streaming.getByRole("button", { name: "停止" }).click();
  await streaming.waitFor({ state: "detached" });
  await page.getByRole("button", { name: "停止响应" }).waitFor({ state: "detached" });
  assert.equal(await messages(page).count(), 3);
}, { timeout: 120_000 });

test("retry sends the question again; copy, edit and delete act on the message", async ({ newPage }) => {
  const page = await openChat(newPage);
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await send(page, "first question");
  const firstReply = await waitForReply(page);
  const reply = messages(page).last();
  await reply.hover();
  await reply.getByRole("button", { name: "复制" }).click();
  await page.getByText("已写入剪切板").first().waitFor();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.ok(copied.includes(firstReply.split("\n")[0].trim()), "the Markdown of the reply is copied");

  await reply.hover();
  await reply.getByRole("button", { name: "重试" }).click();
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-message"][data-streaming]'));
  await waitForReply(page);
  assert.equal(await messages(page).count(), 3, "greeting, the question again and a new reply");
  // The message body renders a frame after the item itself on a busy machine.
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-message"]')[1]?.innerText.includes("first question"));

  const question = messages(page).nth(1);
  await question.hover();
  await question.getByRole("button", { name: "编辑" }).click();
  const box = page.getByRole("dialog").locator("textarea");
  await box.fill("edited question");
  await page.getByRole("dialog").getByRole("button", { name: "确认" }).click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-message"]')[1].innerText.includes("edited question"));

  await question.hover();
  await question.getByRole("button", { name: "删除" }).click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-message"]').length === 2);
  assert.equal(await page.getByTestId("chat-subtitle").innerText(), "共 1 条对话");
}, { timeout: 120_000 });

test("right-click on a message copies it into the empty box; the topic dialog renames as you type", async ({ newPage }) => {
  const page = await openChat(newPage);
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await messages(page).first().getByTestId("message-body").click({ button: "right" });
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-input"]').value === "有什么可以帮你的吗");
  await page.getByTestId("chat-topic").click();
  await page.getByTestId("topic-input").fill("Renamed");
  await page.getByTestId("chat-item-title").getByText("Renamed").waitFor();
  await page.keyboard.press("Escape");
  assert.equal(await page.getByTestId("chat-topic").innerText(), "Renamed");
}, { timeout: 120_000 });
