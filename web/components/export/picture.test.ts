// @vitest-environment jsdom
// Which parts of the card go into the PNG: one picture the renderer cannot draw would fail the
// whole card, so such pictures are left out and everything else stays.
import { describe, expect, it } from "vitest";
import { dataUrlBytes, drawable } from "./picture";

function picture(src: string, loaded: boolean): HTMLImageElement {
  const image = document.createElement("img");
  image.setAttribute("src", src);
  Object.defineProperty(image, "complete", { value: true });
  Object.defineProperty(image, "naturalWidth", { value: loaded ? 40 : 0 });
  return image;
}

describe("pictures drawn into the PNG", () => {
  it.each([
    ["a PNG data address, loaded or not", "data:image/png;base64,iVBORw0KGgo=", false, true],
    ["a JPEG data address", "data:image/jpeg;base64,/9j/4AAQ", false, true],
    ["a WebP data address", "data:image/webp;base64,UklGRg==", false, true],
    ["a loaded web picture", "https://example.test/a.png", true, true],
    ["a loaded picture of our own", "/Q.png", true, true],
    ["a loaded object address", "blob:http://localhost/1234", true, true],
    ["a web picture that did not load", "http://127.0.0.1:9/gone.png", false, false],
    ["SVG data, which may carry script", "data:image/svg+xml;base64,PHN2Zy8+", true, false],
    ["HTML data", "data:text/html,<b>x</b>", true, false],
    ["a script address", "javascript:alert(1)", true, false],
    ["a local file", "file:///etc/passwd", true, false],
  ])("%s: %s", (_name, src, loaded, kept) => {
    expect(drawable(picture(src, loaded))).toBe(kept);
  });

  it("keeps every node that is not a picture", () => {
    const card = document.createElement("div");
    card.innerHTML = "<p>text</p><table><tr><td>1</td></tr></table>";
    expect([card, ...card.querySelectorAll("*"), card.firstChild!.firstChild!].every(drawable)).toBe(true);
  });
});

describe("dataUrlBytes", () => {
  it("gives the bytes of a base64 data address", () => {
    expect([...dataUrlBytes("data:image/png;base64,iVBORw0KGgo=")]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  });
});
