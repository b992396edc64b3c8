// The hostile-reply corpus through the exporter: the picture card draws every reply with the
// message view and turns it into a PNG, and the Markdown and JSON previews show it as text.
// Nothing may run script, open a dialog or a window, or move the page on the way.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "../lib/harness.mjs";
import { decodePng } from "../lib/png.mjs";
import { CORPUS, P } from "../fixtures/hostile-replies.mjs";
import { chatStoreStorage, makeSession, openChat } from "../pages/chat.mjs";
import { watchForHostility } from "../pages/share.mjs";

test(
  "no hostile reply runs script or navigates while it is exported as a picture, Markdown or JSON",
  async ({ newPage }) => {
    const date = new Date().toLocaleString();
    const messages = CORPUS.flatMap((payload, i) => [
      { id: `q${i}`, date, role: "user", content: payload },
      { id: `a${i}`, date, role: "assistant", content: payload },
    ]);
    const page = await openChat(newPage, { storage: chatStoreStorage([makeSession({ topic: `<img src=x onerror=${P}>`, messages })]) });
    const watch = await watchForHostility(page);
    const address = page.url();

    await page.getByRole("button", { name: "导出聊天记录" }).click();
    const exporter = page.getByTestId("exporter");
    await exporter.waitFor();
    assert.equal(await exporter.getByTestId("export-format").inputValue(), "image");
    await exporter.getByRole("tab", { name: /预览/ }).click();
    const card = exporter.getByTestId("export-card");
    await card.waitFor();
    // Every reply drawn, diagrams and formulas included, before the picture is made.
    await page.waitForFunction(
      (count) => {
        const node = document.querySelector("[data-testid=export-card]");
        return node && node.querySelectorAll("[data-testid=markdown-loading]").length === 0 && node.innerText.length > count;
      },
      CORPUS.length,
      { timeout: 120_000 },
    );
    const size = await card.evaluate((node) => ({ width: node.offsetWidth, height: node.offsetHeight, ratio: window.devicePixelRatio }));
    const downloading = page.waitForEvent("download", { timeout: 120_000 });
    await exporter.getByTestId("export-picture-download").click();
    const png = decodePng(readFileSync(await (await downloading).path()));
    assert.ok(Math.abs(png.width - size.width * size.ratio) <= 1, `width ${png.width} for a card of ${size.width} px`);
    assert.ok(Math.abs(png.height - size.height * size.ratio) <= 1, `height ${png.height} for a card of ${size.height} px`);
    await watch.check(assert, address);

    for (const format of ["text", "json"]) {
      await exporter.getByRole("tab", { name: /选取/ }).click();
      await exporter.getByTestId("export-format").selectOption(format);
      await exporter.getByRole("tab", { name: /预览/ }).click();
      // The previews are text: the first payload is shown as written, not as an element.
      const testId = format === "text" ? "export-markdown-source" : "export-json";
      await page.waitForFunction(
        ([id, payload]) => document.querySelector(`[data-testid=${id}]`)?.innerText.includes(payload),
        [testId, CORPUS[0]],
        { timeout: 60_000 },
      );
      await watch.check(assert, address);
    }
  },
  { timeout: 300_000 },
);
