import { afterEach, describe, expect, it, vi } from "vitest";
import { NOTICE_MS, useNotices } from "./notices";

afterEach(() => vi.useRealTimers());

describe("painting notices", () => {
  it("keep the newest six and leave by themselves", () => {
    vi.useFakeTimers();
    for (let i = 1; i <= 8; i++) useNotices.getState().push(`failure ${i}`);
    expect(useNotices.getState().notices.map((n) => n.text)).toEqual(["failure 3", "failure 4", "failure 5", "failure 6", "failure 7", "failure 8"]);
    vi.advanceTimersByTime(NOTICE_MS);
    expect(useNotices.getState().notices).toEqual([]);
  });
});
