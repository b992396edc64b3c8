import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { input, openChat, openPromptHints } from "../pages/chat.mjs";

test('"/" lists all 121 built-in prompts and "/linux" finds the Linux terminal first', async ({ newPage }) => {
  const page = await openChat(newPage);
  const hints = await openPromptHints(page);
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-hints"] [role="option"]').length === 121);
  assert.match(await hints.first().innerText(), /担任雅思写作考官/, "file order when nothing is typed after the slash");

  await input(page).fill("/linux");
  await page.waitForFunction(() => {
    const first = document.querySelector('[data-testid="chat-hints"] [role="option"]');
    return first?.textContent?.includes("充当 Linux 终端");
  });
}, { timeout: 120_000 });
