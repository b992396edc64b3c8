import { describe, expect, it } from "vitest";
import { blurForStrength, clampTo, dividerText, roundToStep } from "./format";

describe("number fields", () => {
  it.each([
    { value: 7.25, step: 0.1, taken: 7.3 },
    { value: 0.30000000000000004, step: 0.1, taken: 0.3 },
    { value: 19.6, step: 1, taken: 20 },
  ])("take $value as $taken with step $step", ({ value, step, taken }) => expect(roundToStep(value, step)).toBe(taken));
  it("clamp to their bounds when left", () => {
    expect([clampTo(0.5, 1, 30), clampTo(31, 1, 30), clampTo(12, 1, 30)]).toEqual([1, 30, 12]);
  });
});

describe("initial image blur", () => {
  it.each([
    { strength: 1, px: 0 },
    { strength: 0.35, px: 50 * 0.65 ** 8 + 3 * 0.65 },
    { strength: 0, px: 53 },
  ])("strength $strength blurs by $px px", ({ strength, px }) => expect(blurForStrength(strength)).toBeCloseTo(px, 10));
});

describe("date dividers", () => {
  const now = Date.UTC(2026, 11, 15, 12, 0, 0);
  it("say how long ago within a day, without a leading “about”", () => {
    expect(dividerText(now - 2 * 3_600_000, now)).toBe("2 hours ago");
    expect(dividerText(now - 5 * 60_000, now)).toBe("5 minutes ago");
  });
  it("give month, day and time from a day on", () => {
    expect(dividerText(now - 86_400_000, now)).toMatch(/^Dec 14, \d{1,2}:\d{2} [AP]M$/);
  });
});
