// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import Locale from "@/locales";
import { MarkdownView } from "./markdown-view";

// The renderer is loaded on first use; loading (and transforming) it once up front
// keeps that one-off cost out of the first test's time limit.
beforeAll(() => import("./markdown-renderer"), 60_000);

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  document.body.innerHTML = "";
});

/** Renders a message and waits for the lazily loaded renderer to replace the loading dots. */
async function renderMessage(content: string, props: Partial<Parameters<typeof MarkdownView>[0]> = {}) {
  const { container } = render(<MarkdownView content={content} {...props} />);
  await waitFor(() => expect(container.querySelector("[data-testid=markdown-loading]")).toBeNull(), { timeout: 10_000 });
  return container.querySelector(".markdown-body") as HTMLElement;
}

describe("MarkdownView text", () => {
  test("HTML in the text is shown as typed, never interpreted", async () => {
    const body = await renderMessage('hi <b onclick="x()">bold</b> <script>alert(1)</script>\n\n<div>\nblock\n</div>');
    expect(body.querySelector("b, script, div div")).toBeNull();
    expect(body.textContent).toContain('<b onclick="x()">bold</b>');
    expect(body.textContent).toContain("<script>alert(1)</script>");
    expect(body.textContent).toContain("<div>");
  });

  test("a single line break inside a paragraph becomes a line break", async () => {
    const body = await renderMessage("first line\nsecond line");
    const paragraph = body.querySelector("p")!;
    expect(paragraph.querySelectorAll("br")).toHaveLength(1);
    expect(paragraph.getAttribute("dir")).toBe("auto");
  });

  test("GitHub extensions: tables, strikethrough, task lists, bare addresses", async () => {
    const body = await renderMessage("| a | b |\n|---|---|\n| 1 | 2 |\n\n~~gone~~\n\n- [x] done\n- [ ] todo\n\nsee www.example.com");
    expect([...body.querySelectorAll("td")].map((cell) => cell.textContent)).toEqual(["1", "2"]);
    expect(body.querySelector("del")?.textContent).toBe("gone");
    expect(body.querySelectorAll("input[type=checkbox]")).toHaveLength(2);
    expect(body.querySelector("a")?.getAttribute("href")).toBe("http://www.example.com");
  });

  test("the container takes the font size, direction and handlers", async () => {
    const onContextMenu = vi.fn();
    const onDoubleClick = vi.fn();
    const body = await renderMessage("hello", { fontSize: 18, onContextMenu, onDoubleClick });
    expect(body.style.fontSize).toBe("18px");
    expect(body.getAttribute("dir")).toBe("auto");
    fireEvent.contextMenu(body);
    fireEvent.doubleClick(body);
    expect(onContextMenu).toHaveBeenCalledOnce();
    expect(onDoubleClick).toHaveBeenCalledOnce();
  });

  test("loading shows the dots instead of the text", () => {
    render(<MarkdownView content="hidden text" loading />);
    expect(screen.getByTestId("markdown-loading")).toBeTruthy();
    expect(screen.queryByText("hidden text")).toBeNull();
  });
});

describe("MarkdownView math", () => {
  test.each([
    ["dollar math", "so $a+b$ holds", ".katex", false],
    ["backslash-parenthesis math", "so \\(a+b\\) holds", ".katex", false],
    ["backslash-bracket math is display math", "\\[x\\]", ".katex-display", true],
    ["double-dollar block", "$$\nx^2\n$$", ".katex-display", true],
  ])("%s renders KaTeX markup", async (_name, content, selector, display) => {
    const body = await renderMessage(content);
    expect(body.querySelector(selector)).not.toBeNull();
    expect(!!body.querySelector(".katex-display")).toBe(display);
  });

  test.each([
    ["amounts", "from $5 to $10 a day", "from $5 to $10 a day"],
    ["math delimiters in a code span", "`\\(a+b\\)`", "\\(a+b\\)"],
  ])("%s stay plain text", async (_name, content, text) => {
    const body = await renderMessage(content);
    expect(body.querySelector(".katex")).toBeNull();
    expect(body.textContent).toContain(text);
  });

  test("a TeX error is shown in KaTeX's error colour", async () => {
    const body = await renderMessage("$\\frac{1}{$ and $\\undefinedcommand$");
    expect(body.querySelectorAll(".katex-error").length).toBeGreaterThan(0);
  });

  test.each([
    ["\\href", "$\\href{javascript:alert(1)}{x}$"],
    ["\\url", "$\\url{javascript:alert(1)}$"],
    ["\\includegraphics", "$\\includegraphics{https://example.com/x.png}$"],
    ["\\htmlClass", "$\\htmlClass{evil}{x}$"],
    ["\\htmlData", "$\\htmlData{onclick=alert(1)}{x}$"],
    ["\\htmlStyle", "$\\htmlStyle{background:red}{x}$"],
  ])("KaTeX trusts no %s", async (command, content) => {
    const body = await renderMessage(content);
    expect(body.querySelector("a, img, .evil, [data-onclick], [style*=background]")).toBeNull();
    // An untrusted command is shown as its name in the error colour.
    expect(body.querySelector('.katex [style*="color:#cc0000"]')?.textContent).toBe(command);
  });
});

describe("MarkdownView code", () => {
  test.each([
    ["a known language is highlighted", "```js\nconst x = 1;\n```", true],
    ["an unknown language stays plain", "```foolang\nconst x = 1;\n```", false],
    ["no language is never guessed", "```\nconst x = 1;\n```", false],
  ])("%s", async (_name, content, highlighted) => {
    const body = await renderMessage(content);
    expect(body.querySelector("pre code")?.textContent).toBe("const x = 1;\n");
    expect(!!body.querySelector("pre code .hljs-keyword")).toBe(highlighted);
  });

  test("the copy button copies the block's text and says so", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    const body = await renderMessage("```python\nprint('$5')\n```");
    fireEvent.click(screen.getByRole("button", { name: "copy" }));
    await waitFor(() => expect(writeText).toHaveBeenCalledWith("print('$5')\n"));
    expect(await screen.findByText(Locale.Copy.Success)).toBeTruthy();
    expect(body.querySelectorAll(".copy-code-button")).toHaveLength(1);
  });
});

describe("MarkdownView links", () => {
  test.each([
    ["[a](https://example.com)", "https://example.com", "_blank", "noopener noreferrer"],
    ["<mailto:a@example.com>", "mailto:a@example.com", "_blank", "noopener noreferrer"],
    ["[a](/#/chat)", "/#/chat", null, null],
    ["[a](#section)", "#section", null, null],
  ])("%s opens %s in %s", async (content, href, target, rel) => {
    const body = await renderMessage(content);
    const link = body.querySelector("a")!;
    expect(link.getAttribute("href")).toBe(href);
    expect(link.getAttribute("target")).toBe(target);
    expect(link.getAttribute("rel")).toBe(rel);
  });

  test.each([
    "[a](javascript:alert(1))",
    "[a](JAVASCRIPT:alert(1))",
    "[a](&#106;avascript:alert(1))",
    "[a](javascript&#58;alert(1))",
    "[a](<java\tscript:alert(1)>)",
    "[a](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==)",
    "<javascript:alert(1)>",
    "[a][r]\n\n[r]: vbscript:msgbox(1)",
  ])("%j gives a link that does nothing", async (content) => {
    const body = await renderMessage(content);
    const link = body.querySelector("a")!;
    expect(link.hasAttribute("href")).toBe(false);
    expect(link.getAttribute("aria-disabled")).toBe("true");
  });

  test("picture addresses are kept as written", async () => {
    const picture = "data:image/png;base64,iVBORw0KGgo=";
    const body = await renderMessage(`![p](${picture})`);
    expect(body.querySelector("img")?.getAttribute("src")).toBe(picture);
  });
});
