import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { collectConsole, openMarkdownDemo, showMarkdown, view } from "../pages/markdown.mjs";

const FLOWCHART = "```mermaid\nflowchart LR\n  Ask --> Answer\n```";

test("math renders inline and as display, amounts stay plain", async ({ newPage }) => {
  const page = await openMarkdownDemo(newPage);
  await showMarkdown(page, "Inline \\(a+b\\) and $c$.\n\n\\[\\sum_{i=1}^n i\\]\n\nCosts $5 or $10.");
  const body = view(page);
  assert.equal(await body.locator(".katex").count(), 3);
  assert.equal(await body.locator(".katex-display").count(), 1, "only the bracket pair is display math");
  assert.match(await body.locator("p").last().innerText(), /Costs \$5 or \$10\./);
});

test("a code block is highlighted and its copy button copies the code", async ({ newPage }) => {
  const page = await openMarkdownDemo(newPage);
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await showMarkdown(page, "```python\ndef area(r):\n    return 3.14 * r * r\n```");
  const block = view(page).locator(".code-block");
  const button = block.getByRole("button", { name: "copy" });
  assert.equal(await button.evaluate((b) => getComputedStyle(b).opacity), "0", "hidden until the pointer is over the block");
  await block.hover();
  await page.waitForFunction(() => getComputedStyle(document.querySelector(".copy-code-button")).opacity === "1");
  assert.ok((await block.locator(".hljs-keyword").count()) > 0);
  await button.click();
  await page.getByText("已写入剪切板").waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "def area(r):\n    return 3.14 * r * r\n");
});

test("a table renders with its header and cells", async ({ newPage }) => {
  const page = await openMarkdownDemo(newPage);
  await showMarkdown(page, "| Name | Score |\n|:--|--:|\n| Ann | 9 |\n| Bo | 7 |");
  const table = view(page).locator("table");
  assert.deepEqual(await table.locator("th").allInnerTexts(), ["Name", "Score"]);
  assert.deepEqual(await table.locator("td").allInnerTexts(), ["Ann", "9", "Bo", "7"]);
});

test("a Mermaid block shows its diagram above the code, which opens as a picture", async ({ newPage }) => {
  const page = await openMarkdownDemo(newPage);
  await showMarkdown(page, `Before\n\n${FLOWCHART}\n\nAfter`);
  const diagram = view(page).getByTestId("mermaid-diagram");
  await diagram.locator("svg").waitFor();
  const placement = await diagram.evaluate((box) => ({
    next: box.nextElementSibling?.className,
    code: box.nextElementSibling?.querySelector("code.language-mermaid")?.textContent,
  }));
  assert.deepEqual(placement, { next: "code-block", code: "flowchart LR\n  Ask --> Answer\n" });
  assert.ok(await view(page).locator("pre code.language-mermaid").isVisible(), "the code stays visible");
  await diagram.click();
  const modal = page.getByRole("dialog");
  await modal.getByText("长按或右键保存图片").waitFor();
  assert.match(await modal.locator("img").getAttribute("src"), /^data:image\/svg\+xml/);
});

test("an invalid diagram leaves only the code and logs why", async ({ newPage }) => {
  const page = await openMarkdownDemo(newPage);
  const logged = collectConsole(page, "[Mermaid] ");
  // First a good diagram, so that the failure also has to remove a drawn box.
  await showMarkdown(page, FLOWCHART);
  await view(page).getByTestId("mermaid-diagram").locator("svg").waitFor();
  await showMarkdown(page, "```mermaid\nflowchart LR\n  Ask --> -->\n```");
  await page.waitForFunction(() => !document.querySelector("[data-testid=mermaid-diagram]"), null, { timeout: 10_000 });
  assert.ok(await view(page).locator("pre code.language-mermaid").isVisible());
  assert.equal(await page.locator("[id^=quorvel-mermaid], [id^=dquorvel-mermaid]").count(), 0, "no scratch elements left");
  assert.ok(logged.length >= 1, "the failure is logged with the [Mermaid] tag");
});

test("a diagram waits for its text to be quiet before it is drawn", async ({ newPage }) => {
  const page = await openMarkdownDemo(newPage);
  await showMarkdown(page, "waiting");
  // Grow the diagram every 100 ms, then note how long its shown text had been
  // unchanged when the diagram appeared. A busy machine may delay the steps, so
  // the diagram may come early in the series, but never before 600 ms of quiet.
  const { quietMs, steps } = await page.evaluate(async () => {
    const body = document.querySelector(".markdown-body");
    let lastText = null;
    let lastChange = 0;
    let quiet = null;
    const observer = new MutationObserver(() => {
      const now = performance.now();
      const text = body.querySelector("code.language-mermaid")?.textContent ?? null;
      if (text !== lastText) {
        lastText = text;
        lastChange = now;
      }
      if (quiet === null && body.querySelector("[data-testid=mermaid-diagram]")) quiet = now - lastChange;
    });
    observer.observe(body, { childList: true, subtree: true, characterData: true });
    let step = 1;
    for (; step <= 15 && quiet === null; step++) {
      const nodes = Array.from({ length: step }, (_, i) => `  N${i} --> N${i + 1}`).join("\n");
      window.markdownHarness.setContent("```mermaid\nflowchart TD\n" + nodes + "\n```");
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    while (quiet === null) await new Promise((resolve) => setTimeout(resolve, 50));
    observer.disconnect();
    return { quietMs: quiet, steps: step - 1 };
  });
  assert.ok(quietMs >= 550, `the diagram appeared ${Math.round(quietMs)} ms after its text last changed`);
  // The diagram shows the text it was drawn from, and is drawn again for the final text.
  await page.waitForFunction(
    (last) => document.querySelector("[data-testid=mermaid-diagram] svg")?.innerHTML.includes(`N${last}`),
    steps,
    { timeout: 20_000 },
  );
});

test("a link with another scheme does nothing; web links open a new window", async ({ newPage }) => {
  const page = await openMarkdownDemo(newPage);
  await showMarkdown(page, "[bad](ftp://example.com/file) and [good](https://example.com/)");
  const before = page.url();
  // Forced: the refused link is marked aria-disabled, which Playwright would wait out.
  await view(page).getByText("bad").click({ force: true });
  await page.waitForTimeout(300);
  assert.equal(page.url(), before);
  const good = view(page).getByText("good");
  assert.equal(await good.getAttribute("target"), "_blank");
  assert.equal(await good.getAttribute("rel"), "noopener noreferrer");
});

test("a huge reply renders in full", async ({ newPage }) => {
  const page = await openMarkdownDemo(newPage);
  const section = (i) =>
    `## Part ${i}\n\nText with $x_${i}$ and **bold** words.\n\n\`\`\`js\nconst v${i} = ${i};\n\`\`\`\n\n| k | v |\n|---|---|\n| ${i} | ${i * 2} |\n`;
  // About 110,000 characters: drawn in the background, behind the loading dots.
  const reply = Array.from({ length: 1000 }, (_, i) => section(i)).join("\n") + "\nTHE END";
  await showMarkdown(page, reply);
  await view(page).getByText("THE END").waitFor({ timeout: 150_000 });
  assert.equal(await view(page).locator("h2").count(), 1000);
  assert.equal(await view(page).locator(".katex").count(), 1000);
}, { timeout: 180_000 });
