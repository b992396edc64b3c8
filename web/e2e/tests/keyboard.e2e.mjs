// The main flow and the dialogs by keyboard alone: every stop shows its focus, dialogs keep
// the focus inside and give it back, and Escape closes what it opened.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "../lib/harness.mjs";
import { THEMES, focusedElement, tabTo, themeStorage } from "../pages/a11y.mjs";
import { waitForReply } from "../pages/chat.mjs";
import { waitForLayout } from "../pages/shell.mjs";

const named = (name) => (f) => f.name === name;

for (const theme of THEMES) {
  test(`by keyboard alone (${theme}): open a chat, send, open the exporter and export Markdown`, async ({ newPage }) => {
    const page = await newPage({ width: 1280, height: 800, storage: themeStorage(theme), path: "/agent" });
    await waitForLayout(page);

    await tabTo(page, named("智能对话"));
    await page.keyboard.press("Enter");
    await page.getByTestId("chat-view").waitFor();

    await tabTo(page, (f) => f.tag === "textarea" && f.testId === "chat-input");
    await page.keyboard.type("hello from the keyboard");
    await page.keyboard.press("Enter");
    await waitForReply(page);

    await tabTo(page, named("导出聊天记录"), { key: "Shift+Tab" });
    await page.keyboard.press("Enter");
    const exporter = page.getByRole("dialog");
    await exporter.getByTestId("exporter").waitFor();

    // The focus stays inside the exporter however far it is tabbed.
    for (let i = 0; i < 25; i++) {
      await page.keyboard.press("Tab");
      assert.ok(await exporter.evaluate((d) => d.contains(document.activeElement)), `Tab ${i + 1} left the exporter`);
    }

    await tabTo(page, (f) => f.tag === "select");
    await page.keyboard.press("Home");
    assert.equal(await page.getByTestId("export-format").inputValue(), "text");
    await tabTo(page, named("2预览"));
    await page.keyboard.press("Enter");
    await exporter.getByTestId("export-markdown-source").waitFor();

    await tabTo(page, named("下载文件"));
    const downloading = page.waitForEvent("download");
    await page.keyboard.press("Enter");
    const download = await downloading;
    assert.match(download.suggestedFilename(), /\.md$/);
    assert.match(readFileSync(await download.path(), "utf8"), /hello from the keyboard/);

    await page.keyboard.press("Escape");
    await exporter.waitFor({ state: "detached" });
    assert.equal((await focusedElement(page))?.name, "导出聊天记录", "the focus goes back to the button that opened the exporter");
  }, { timeout: 90_000 });
}

// Each opens something from a control reached by Tab; Escape must close it and return the focus.
const OPENERS = [
  { name: "the quick search palette", path: "/agent", opener: "快速搜索", where: "header-quick-search", opened: (page) => page.getByRole("dialog") },
  { name: "the theme menu", path: "/agent", opener: "切换主题", where: "theme-switch", opened: (page) => page.getByRole("menu") },
  { name: "the painting settings", path: "/generate", opener: "设置", where: "painting-sidebar", opened: (page) => page.getByRole("dialog") },
];

test("Escape closes the palette, the theme menu and a dialog, and the focus returns to their button", async ({ newPage }) => {
  for (const { name, path, opener, where, opened } of OPENERS) {
    const page = await newPage({ width: 1280, height: 800, path });
    await waitForLayout(page);
    await tabTo(page, (f) => f.name === opener && f.testId === where, { limit: 80 });
    await page.keyboard.press("Enter");
    await opened(page).waitFor();
    assert.ok(await opened(page).evaluate((d) => d.contains(document.activeElement)), `${name}: the focus moves into it`);
    await page.keyboard.press("Escape");
    await opened(page).waitFor({ state: "detached" });
    assert.equal((await focusedElement(page))?.name, opener, `${name}: the focus returns to its button`);
    await page.close();
  }
}, { timeout: 120_000 });
