import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { launchWithMicrophone, recordGateway, spokenWav, synthesisTexts, waitUntil } from "../pages/voice.mjs";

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
    // The fake microphone loops "hello world": three seconds hold it at least once.
    await page.waitForTimeout(3000);
    await page.getByRole("button", { name: "结束" }).click();
    await page.getByTestId("asr-result").filter({ hasText: "hello" }).waitFor({ timeout: 30_000 });
    const [connection] = gateway;
    const start = connection.sent[0];
    assert.equal(start.header.namespace, "SpeechTranscriber");
    assert.match(start.header.task_id, /^[0-9a-f]{32}$/);
    assert.equal(start.payload.sample_rate, 16000);
    // 16 kHz 16-bit audio for about three seconds, sent in one go.
    assert.ok(connection.audioOut > 80_000, `sent ${connection.audioOut} bytes`);
  });
}, { timeout: 90_000 });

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
