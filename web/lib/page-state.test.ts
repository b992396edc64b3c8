// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { getClientConfig } from "./client-config";
import { applyTheme, toProviderTheme, toThemeSetting } from "./theme";

describe("getClientConfig", () => {
  beforeEach(() => {
    document.head.innerHTML = "";
  });

  function setMeta(content: string | null) {
    const meta = document.createElement("meta");
    meta.name = "config";
    if (content !== null) meta.content = content;
    document.head.appendChild(meta);
  }

  it("reads the build information of the config meta element", () => {
    setMeta(JSON.stringify({ version: "v1.0.0", buildMode: "export", isApp: true, commitDate: "1700000000000", commitHash: "abc" }));
    expect(getClientConfig()).toEqual({
      version: "v1.0.0",
      buildMode: "export",
      isApp: true,
      commitDate: "1700000000000",
      commitHash: "abc",
    });
  });

  it.each([
    ["no meta element", undefined],
    ["an empty content", ""],
    ["unreadable JSON", "{isApp: true"],
    ["a JSON array", "[true]"],
    ["a JSON text", '"app"'],
    ["JSON null", "null"],
  ])("gives an empty object for %s, so isApp reads as false", (_case, content) => {
    if (content !== undefined) setMeta(content);
    expect(getClientConfig()).toEqual({});
    expect(getClientConfig().isApp ?? false).toBe(false);
  });
});

describe("applyTheme", () => {
  beforeEach(() => {
    document.head.innerHTML =
      '<meta name="theme-color" media="(prefers-color-scheme: light)" content="x">' +
      '<meta name="theme-color" media="(prefers-color-scheme: dark)" content="y">';
    document.body.className = "light dark other";
    document.body.style.setProperty("--theme-color", " #123456 ");
  });

  const colours = () =>
    [...document.querySelectorAll('meta[name="theme-color"]')].map((m) => m.getAttribute("content"));

  it.each([
    ["dark", "other dark", ["#123456", "#123456"]],
    ["light", "other light", ["#123456", "#123456"]],
    ["auto", "other", ["#fafafa", "#151515"]],
  ] as const)("%s leaves the body classes %j and the theme colours %j", (theme, classes, expected) => {
    applyTheme(theme);
    expect(document.body.className).toBe(classes);
    expect(colours()).toEqual(expected);
  });

  it.each([
    ["auto", "system"],
    ["dark", "dark"],
    ["light", "light"],
  ] as const)("maps the setting %s to the provider's %s and back", (setting, provider) => {
    expect(toProviderTheme(setting)).toBe(provider);
    expect(toThemeSetting(provider)).toBe(setting);
  });
});
