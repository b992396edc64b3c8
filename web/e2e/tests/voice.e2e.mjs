import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { launchWithMicrophone, recognised, recordGateway, spokenWav, synthesisTexts, waitUntil } from "../pages/voice.mjs";

/** A page of the app in a browser with a fake microphone; closes the browser afterwards. */
async function withMicrophonePage(baseUrl, route, use) {
  const browser = await launchWithMicrophone(spokenWav("hello world"));
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    const gateway = recordGateway(page);
    await page.goto(baseUrl + route);
    await use(page, gateway);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
}

test("the recording test page turns speech from the microphone into a sentence", async ({ baseUrl }) => {
  await withMicrophonePage(baseUrl, "/demo/asr", async (page, gateway) => {
    await page.getByText("阿里云实时录音测试").waitFor();
    await page.getByRole("button", { name: "开始", exact: true }).click();
    await waitUntil(() => gateway.some((c) => c.received.some((e) => e.header.name === "TranscriptionStarted")), "the transcription to start");
    // The fake microphone loops "hello world" with silence around it: five seconds hold it whole
    // at least once, wherever the loop was when recording began.
    await page.waitForTimeout(5000);
    await page.getByRole("button", { name: "结束" }).click();
    const sentences = () => recognised(gateway);
    await waitUntil(() => sentences().some((s) => /hello/i.test(s)), "a sentence with hello", 60_000);
    // Each sentence replaces the one before: the page ends up showing the last one.
    await waitUntil(
      async () => (await page.getByTestId("asr-result").textContent()) === sentences().at(-1),
      "the last sentence to be shown",
    );
    const [connection] = gateway;
    const start = connection.sent[0];
    assert.equal(start.header.namespace, "SpeechTranscriber");
    assert.match(start.header.task_id, /^[0-9a-f]{32}$/);
    assert.equal(start.payload.sample_rate, 16000);
    // 16 kHz 16-bit audio for about three seconds, sent in one go.
    assert.ok(connection.audioOut > 80_000, `sent ${connection.audioOut} bytes`);
  });
}, { timeout: 150_000 });

test("the synthesis test page speaks its two sentences one after the other", async ({ baseUrl }) => {
  await withMicrophonePage(baseUrl, "/demo/tts", async (page, gateway) => {
    await page.getByRole("button", { name: "开始合成" }).click();
    await waitUntil(() => gateway.length === 2 && gateway[1].closed, "both sentences to be synthesised", 60_000);
    assert.deepEqual(synthesisTexts(gateway), ["你好，今天天气真热啊,", "你想去哪儿？"]);
    for (const connection of gateway) {
      assert.equal(connection.sent[0].payload.voice, "xiaobei");
      assert.ok(connection.audioIn > 1000, `received ${connection.audioIn} bytes of MP3`);
      assert.equal(connection.received.at(-1).header.name, "SynthesisCompleted");
    }
    // The second sentence waits for the first one's playback, which lasts longer than its synthesis.
    const firstDone = gateway[0].received.at(-1).at;
    assert.ok(gateway[1].openedAt - firstDone > 500, `second started ${gateway[1].openedAt - firstDone} ms after the first was made`);
  });
}, { timeout: 90_000 });

test("holding 按住说话 in a chat submits the recognised sentence as a message and gives the box back", async ({ baseUrl }) => {
  await withMicrophonePage(baseUrl, "/chat", async (page, gateway) => {
    await page.getByTestId("chat-view").waitFor();
    await page.getByTestId("chat-input").fill("a draft typed before speaking");
    await page.getByRole("button", { name: "语音输入" }).click();
    const talk = page.getByTestId("push-to-talk");
    await talk.waitFor();
    assert.equal(await page.getByTestId("chat-input").count(), 0);
    const box = await talk.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await waitUntil(() => gateway.some((c) => c.received.some((e) => e.header.name === "TranscriptionStarted")), "the transcription to start", 60_000);
    // Held for five seconds of audio: the fake microphone's looping "hello world" is whole in
    // them at least once, wherever the loop was when the button went down.
    await page.waitForTimeout(5000);
    await page.mouse.up();
    await waitUntil(() => recognised(gateway).some((s) => /hello/i.test(s)), "a sentence with hello", 90_000);
    // The sentence is sent like typed text: it is the user's message, and a reply follows.
    const question = page.locator('[data-testid="chat-message"][data-role="user"]');
    await question.filter({ hasText: /hello/i }).first().waitFor({ timeout: 60_000 });
    await page.locator('[data-testid="chat-message"][data-role="assistant"]').filter({ hasText: "offline responder" }).first().waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: "语音输入" }).click();
    assert.equal(await page.getByTestId("chat-input").inputValue(), "a draft typed before speaking");
  });
}, { timeout: 180_000 });

test("read-aloud speaks a streamed reply's segments in order, each after the previous has played", async ({ baseUrl }) => {
  await withMicrophonePage(baseUrl, "/chat", async (page, gateway) => {
    await page.getByTestId("chat-view").waitFor();
    await page.getByRole("button", { name: "语音朗读" }).click();
    await page.getByTestId("chat-input").fill("Please explain how to plan a small garden, step by step, with enough detail to read aloud");
    await page.getByTestId("chat-input").press("Enter");
    // The reply ends with its formula line: read in full once that was synthesised and played.
    await waitUntil(
      () => gateway.length >= 2 && gateway.every((c) => c.closed) && synthesisTexts(gateway).join("").includes("A formula"),
      "the reply to be read in full",
      120_000,
    );
    const texts = synthesisTexts(gateway);
    // Segments follow each other through the reply: each is cut at most 280 characters long,
    // the last is shorter than 300, and together they are the reply's spoken text in order.
    texts.slice(0, -1).forEach((text) => assert.ok(text.length <= 280, `${text.length} characters`));
    assert.ok(texts.at(-1).length < 300);
    const spoken = texts.join("");
    assert.ok(spoken.startsWith("About"), spoken.slice(0, 40));
    assert.ok(spoken.includes("This is the built-in offline responder"));
    assert.ok(!spoken.includes("```") && !spoken.includes("def answer"), "code is not read");
    // The formula is said in words, in the default voice's Chinese, not read out as TeX.
    assert.ok(spoken.includes("A formula: E等于m c的平方"), spoken.slice(-80));
    assert.ok(!spoken.includes("$"), "no TeX is read");
    for (let i = 1; i < gateway.length; i++) {
      assert.ok(gateway[i].openedAt >= gateway[i - 1].received.at(-1).at, `segment ${i + 1} started before segment ${i} was made`);
    }
  });
}, { timeout: 150_000 });
