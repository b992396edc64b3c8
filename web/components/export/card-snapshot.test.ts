// @vitest-environment jsdom
// Which pictures of the card go into the PNG: one picture the renderer cannot draw would fail
// the whole card, so such pictures are left out and everything else stays.
import { describe, expect, it } from "vitest";
import { drawable, xmlSafe } from "./card-snapshot";

type State = "loaded" | "failed" | "loading";

function picture(src: string, state: State): HTMLImageElement {
  const image = document.createElement("img");
  image.setAttribute("src", src);
  Object.defineProperty(image, "complete", { value: state !== "loading" });
  Object.defineProperty(image, "naturalWidth", { value: state === "loaded" ? 40 : 0 });
  return image;
}

describe("pictures drawn into the PNG", () => {
  it.each<[string, string, State, boolean]>([
    ["a PNG data address, loaded or not", "data:image/png;base64,iVBORw0KGgo=", "failed", true],
    ["a JPEG data address", "data:image/jpeg;base64,/9j/4AAQ", "failed", true],
    ["a WebP data address", "data:image/webp;base64,UklGRg==", "failed", true],
    ["a loaded web picture", "https://example.test/a.png", "loaded", true],
    ["a loaded picture of our own", "/Q.png", "loaded", true],
    ["a lazy picture further down, not loaded yet", "/emoji/1f603.png", "loading", true],
    ["a loaded object address", "blob:http://localhost/1234", "loaded", true],
    ["a web picture that did not load", "http://127.0.0.1:9/gone.png", "failed", false],
    ["SVG data, which may carry script", "data:image/svg+xml;base64,PHN2Zy8+", "loaded", false],
    ["HTML data", "data:text/html,<b>x</b>", "loaded", false],
    ["a script address", "javascript:alert(1)", "loaded", false],
    ["a local file", "file:///etc/passwd", "loaded", false],
  ])("%s: %s", (_name, src, state, kept) => {
    expect(drawable(picture(src, state))).toBe(kept);
  });

  it("keeps every node that is not a picture", () => {
    const card = document.createElement("div");
    card.innerHTML = "<p>text</p><table><tr><td>1</td></tr></table>";
    expect([card, ...card.querySelectorAll("*"), card.firstChild!.firstChild!].every(drawable)).toBe(true);
  });
});

describe("xmlSafe", () => {
  it.each([
    ["plain text and markup stay", "<p>你好 😀 a&amp;b</p>", "<p>你好 😀 a&amp;b</p>"],
    ["tab, line feed and carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"],
    ["control characters go", "[x](\u0001javascript:)\u0000\u000B\u001F", "[x](javascript:)"],
    ["a lone high surrogate becomes U+FFFD", "a\uD83Db", "a\uFFFDb"],
    ["a lone low surrogate becomes U+FFFD", "a\uDE00b", "a\uFFFDb"],
    ["the non-characters U+FFFE and U+FFFF go", "a\uFFFEb\uFFFF", "ab"],
  ])("%s", (_name, markup, safe) => {
    expect(xmlSafe(markup)).toBe(safe);
    expect(new DOMParser().parseFromString(`<r>${safe}</r>`, "application/xml").querySelector("parsererror")).toBeNull();
  });
});
