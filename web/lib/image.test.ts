import { describe, expect, it } from "vitest";
import { compressWith } from "./image";

/** An encoder whose output length shrinks with size and quality, recording each try. */
function fakeEncoder(lengthFor: (w: number, h: number, q: number) => number) {
  const tries: { width: number; height: number; quality: number }[] = [];
  const encode = (width: number, height: number, quality: number) => {
    tries.push({ width, height, quality });
    return "x".repeat(Math.ceil(lengthFor(width, height, quality)));
  };
  return { encode, tries };
}

describe("compressWith", () => {
  it("returns the first encoding when it already fits", () => {
    const { encode, tries } = fakeEncoder(() => 100);
    expect(compressWith(encode, 800, 600, 100)).toHaveLength(100);
    expect(tries).toEqual([{ width: 800, height: 600, quality: 0.9 }]);
  });

  it("lowers the quality through 0.4 before it shrinks the picture", () => {
    const { encode, tries } = fakeEncoder((w, h, q) => (w * h * q) / 100);
    const result = compressWith(encode, 1000, 1000, 3000);
    const qualities = tries.map((t) => t.quality);
    expect(qualities.slice(0, 6).map((q) => Number(q.toFixed(10)))).toEqual([0.9, 0.8, 0.7, 0.6, 0.5, 0.4]);
    // From then on only the size changes, by a tenth each step, both sides alike.
    for (let i = 6; i < tries.length; i++) {
      expect(tries[i].quality).toBe(tries[5].quality);
      expect(tries[i].width).toBeCloseTo(tries[i - 1].width * 0.9);
      expect(tries[i].height).toBeCloseTo(tries[i - 1].height * 0.9);
    }
    expect(tries.slice(0, 6).every((t) => t.width === 1000)).toBe(true);
    expect(result.length).toBeLessThanOrEqual(3000);
    const lastTooLong = tries[tries.length - 2];
    expect((lastTooLong.width * lastTooLong.height * lastTooLong.quality) / 100).toBeGreaterThan(3000);
  });

  it("accepts an encoding exactly as long as the maximum", () => {
    const { encode, tries } = fakeEncoder((_w, _h, q) => (q > 0.85 ? 51 : 50));
    expect(compressWith(encode, 10, 10, 50)).toHaveLength(50);
    expect(tries).toHaveLength(2);
  });

  it("fails instead of looping when nothing fits", () => {
    const { encode } = fakeEncoder(() => 10);
    expect(() => compressWith(encode, 100, 100, 5)).toThrow(/cannot be made smaller/);
  });
});
