// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { sanitizeSharedHtml } from "./safe-html";

describe("shared answers", () => {
  it.each([
    ["<script>alert(1)</script>ok", "ok"],
    ['<img src="x" onerror="alert(1)">', '<img src="x">'],
    ['<a href="javascript:alert(1)">x</a>', '<a target="_blank" rel="noopener noreferrer nofollow">x</a>'],
    ['<a href="data:text/html,<script>alert(1)</script>">x</a>', '<a target="_blank" rel="noopener noreferrer nofollow">x</a>'],
    ['<iframe src="https://example.com"></iframe>after', "after"],
    ['<form action="javascript:alert(1)"><button>go</button></form>', "go"],
    ['<div style="background:url(javascript:alert(1))">s</div>', "<div>s</div>"],
    ['<svg onload="alert(1)"><circle r="5"></circle></svg>', ""],
  ])("%s becomes %s", (html, clean) => {
    expect(sanitizeSharedHtml(html)).toBe(clean);
  });

  it("keeps formatting and web links", () => {
    expect(sanitizeSharedHtml('<p><b>bold</b> <a href="https://example.com">link</a></p>')).toBe(
      '<p><b>bold</b> <a href="https://example.com" target="_blank" rel="noopener noreferrer nofollow">link</a></p>',
    );
  });
});
