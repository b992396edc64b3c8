import { describe, expect, it } from "vitest";
import { uuid32 } from "./uuid32";

describe("uuid32", () => {
  it("is 32 lower-case hexadecimal digits", () => {
    expect(uuid32()).toMatch(/^[0-9a-f]{32}$/);
  });

  it.each([
    // The wall clock is consumed first, lowest digit first, then the fine clock.
    ["no randomness", () => 0, 0x1234, 0xabc, "4321cba" + "0".repeat(25)],
    // Randomness is added before the modulo, so it wraps within a digit.
    ["randomness of 8", () => 0.5, 0x1234, 0xabc, "cba9432" + "8".repeat(25)],
    ["clock at zero uses the fine clock at once", () => 0, 0, 0xf1, "1f" + "0".repeat(30)],
  ])("mixes time into each digit: %s", (_case, random, now, fine, expected) => {
    expect(uuid32(random, () => now, () => fine)).toBe(expected);
  });

  it("does not repeat across many calls", () => {
    const ids = new Set(Array.from({ length: 2000 }, () => uuid32()));
    expect(ids.size).toBe(2000);
  });
});
