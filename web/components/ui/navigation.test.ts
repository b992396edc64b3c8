import { describe, expect, it } from "vitest";
import { activeNavHref, downloadEntries, NAV_ENTRIES, normalisePath } from "@/lib/navigation";
import { saveDialogFilters } from "@/components/ui/download";

describe("the active navigation entry", () => {
  it.each([
    ["/", "/agent"],
    ["/agent", "/agent"],
    ["/agent/custom", "/agent"],
    ["/agent/detail/VgoCie2r", "/agent"],
    ["/chat", "/chat"],
    ["/chat/new-chat", "/chat"],
    ["/share/save", "/share"],
    ["/knowledge", "/knowledge"],
    ["/paint", "/paint"],
    ["/help/paint/style", "/help"],
    ["/index.html", "/agent"],
    ["/chat.html", "/chat"],
    ["/chat/", "/chat"],
    ["/settings", undefined],
    ["/generate", undefined],
    ["/auth/login", undefined],
  ])("on %s is %s", (path, href) => {
    expect(activeNavHref(path)).toBe(href);
  });

  it("lists the six entries in order, without the painting client", () => {
    expect(NAV_ENTRIES.map((e) => e.href)).toEqual(["/agent", "/chat", "/share", "/knowledge", "/paint", "/help"]);
  });

  it.each([
    ["/", "/"],
    ["/index.html", "/"],
    ["/auth/login.html", "/auth/login"],
    ["/share/chat?id=3#top", "/share/chat"],
    ["", "/"],
  ])("normalises %s to %s", (path, expected) => {
    expect(normalisePath(path)).toBe(expected);
  });
});

describe("download entries", () => {
  it.each([
    [true, "QuorvelMac版", "http://store/releases/Quorvel_1.0.0_universal.dmg"],
    [false, "QuorvelWindows版", "http://store/releases/Quorvel_1.0.0_x64_zh-CN.msi"],
  ])("offer the desktop build of the platform first (apple: %s)", (apple, title, href) => {
    const entries = downloadEntries("http://store", apple);
    expect(entries.map((e) => e.title)).toEqual([title, "QuorvelAndroid版", "QuorvelIOS版"]);
    expect(entries[0].href).toBe(href);
    expect(entries[1].href).toBe("http://store/releases/Quorvel1.0.apk");
    expect(entries[2]).toMatchObject({ href: "", description: "敬请期待" });
  });
});

describe("save dialog filters", () => {
  it.each([
    ["chat.md", "md"],
    ["my.chat.json", "json"],
  ])("for %s offer the %s files first, then everything", (name, extension) => {
    expect(saveDialogFilters(name)).toEqual([
      { name: `${extension} files`, extensions: [extension] },
      { name: "All Files", extensions: ["*"] },
    ]);
  });
});
