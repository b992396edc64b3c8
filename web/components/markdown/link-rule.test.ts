import { describe, expect, test } from "vitest";
import { clickableLinkAddress, linkTarget } from "./link-rule";

describe("clickableLinkAddress", () => {
  test.each([
    ["https://example.com/a?b#c", "https://example.com/a?b#c"],
    ["http://example.com", "http://example.com"],
    ["HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM"],
    ["mailto:someone@example.com", "mailto:someone@example.com"],
    ["tel:+8610123", "tel:+8610123"],
    ["/#/chat", "/#/chat"],
    ["/settings", "/settings"],
    ["#user-content-fn-1", "#user-content-fn-1"],
    ["docs/page.md", "docs/page.md"],
    ["./a:b", "./a:b"],
    ["?q=a:b", "?q=a:b"],
    ["  https://example.com  ", "https://example.com"],
  ])("keeps %j", (address, expected) => {
    expect(clickableLinkAddress(address)).toBe(expected);
  });

  test.each([
    "javascript:alert(1)",
    "JaVaScRiPt:alert(1)",
    " javascript:alert(1)",
    "\u0001javascript:alert(1)",
    "\u0000javascript:alert(1)",
    "java\tscript:alert(1)",
    "java\nscript:alert(1)",
    "java\rscript:alert(1)",
    "javascript\t:alert(1)",
    "vbscript:msgbox(1)",
    "data:text/html,<script>alert(1)</script>",
    "file:///etc/passwd",
    "ftp://example.com",
    "blob:https://example.com/x",
    "intent://x#Intent;end",
    "ｊavascript:alert(1)",
    "1javascript:alert(1)",
    ":nothing",
  ])("makes %j do nothing", (address) => {
    expect(clickableLinkAddress(address)).toBeUndefined();
  });
});

describe("linkTarget", () => {
  test.each([
    ["/#/chat", undefined, { target: undefined }],
    ["#section", undefined, { target: undefined }],
    ["https://example.com", undefined, { target: "_blank", rel: "noopener noreferrer" }],
    ["/settings", undefined, { target: "_blank", rel: "noopener noreferrer" }],
    ["https://example.com", "_self", { target: "_self" }],
    ["mailto:a@b.c", "_blank", { target: "_blank", rel: "noopener noreferrer" }],
  ])("%j with target %j", (address, given, expected) => {
    expect(linkTarget(address, given)).toEqual(expected);
  });
});
