import { describe, expect, it } from "vitest";
import { formatAge, formatCount } from "./share-format";

describe("count format", () => {
  it.each([
    [undefined, "0"],
    [0, "0"],
    [7, "7"],
    [999, "999"],
    [1000, "1K"],
    [1500, "1.5K"],
    [1049, "1K"],
    [999_999, "1000K"],
    [2_000_000, "2M"],
    [2_345_678, "2.3M"],
    [3e9, "3G"],
    [1.25e18, "1.3E"],
  ])("%s shows as %s", (value, text) => {
    expect(formatCount(value as number | undefined)).toBe(text);
  });

  it("takes the number of decimals asked for", () => {
    expect(formatCount(1234, 2)).toBe("1.23K");
    expect(formatCount(1500, 0)).toBe("2K");
  });
});

describe("age format", () => {
  const now = Date.parse("2026-12-15T12:00:00Z");
  it.each([
    [null, false, "never"],
    ["", false, "never"],
    ["not a date", false, "never"],
    ["2026-12-15T11:59:59.700Z", true, "300ms"],
    ["2026-12-15T11:59:30Z", false, "30s 以前"],
    ["2026-12-15T11:55:00Z", true, "5m"],
    ["2026-12-15T09:30:00Z", false, "3h 以前"],
    ["2026-12-13T00:00:00Z", true, "3d"],
  ])("%s (short %s) reads %s", (date, short, text) => {
    expect(formatAge(date as string | null, short, now)).toBe(text);
  });
});
