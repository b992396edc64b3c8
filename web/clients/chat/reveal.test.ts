import { describe, expect, it, vi } from "vitest";
import { RevealLoop, revealStep } from "./reveal";

/** A frame callback the test steps by hand. */
function manualFrames() {
  let queued: (() => void)[] = [];
  return {
    schedule: (callback: () => void) => void queued.push(callback),
    step() {
      const run = queued;
      queued = [];
      run.forEach((callback) => callback());
    },
    get waiting() {
      return queued.length;
    },
  };
}

describe("the frame-paced reveal", () => {
  it.each([
    [1, 1],
    [59, 1],
    [90, 2],
    [150, 3],
    [600, 10],
  ])("moves, from a backlog of %d code units, %d in the next frame", (backlog, moved) => {
    expect(revealStep(backlog)).toBe(moved);
    const frames = manualFrames();
    const onUpdate = vi.fn();
    const loop = new RevealLoop(frames.schedule, { onUpdate });
    loop.start();
    loop.receive("x".repeat(backlog));
    frames.step();
    expect(onUpdate).toHaveBeenCalledTimes(1);
    const [shown, piece] = onUpdate.mock.calls[0];
    expect([shown.length, piece.length]).toEqual([moved, moved]);
  });

  it("slows as it catches up and calls onUpdate at most once per frame", () => {
    const frames = manualFrames();
    const onUpdate = vi.fn();
    const loop = new RevealLoop(frames.schedule, { onUpdate });
    loop.start();
    loop.receive("y".repeat(600));
    const pieces: number[] = [];
    for (let frame = 0; frame < 1000 && onUpdate.mock.lastCall?.[0].length !== 600; frame++) {
      const calls = onUpdate.mock.calls.length;
      frames.step();
      expect(onUpdate.mock.calls.length - calls).toBeLessThanOrEqual(1);
      if (onUpdate.mock.calls.length > calls) pieces.push(onUpdate.mock.lastCall![1].length);
    }
    expect(pieces[0]).toBe(10);
    expect(pieces.at(-1)).toBe(1);
    expect(pieces.reduce((a, b) => a + b, 0)).toBe(600);
    expect([...pieces].sort((a, b) => b - a)).toEqual(pieces);
  });

  it("shows the rest on the frame after finishing, once, and then stops", () => {
    const frames = manualFrames();
    const onUpdate = vi.fn();
    const onEmpty = vi.fn();
    const loop = new RevealLoop(frames.schedule, { onUpdate, onEmpty });
    loop.start();
    loop.receive("hello world");
    frames.step();
    loop.finish();
    expect(loop.wholeText).toBe("hello world");
    frames.step();
    expect(frames.waiting).toBe(0);
    expect(onUpdate).toHaveBeenCalledTimes(1);
    expect(onEmpty).not.toHaveBeenCalled();
  });

  it("reports an empty reply when it finishes with nothing shown", () => {
    const frames = manualFrames();
    const onEmpty = vi.fn();
    const loop = new RevealLoop(frames.schedule, { onEmpty });
    loop.start();
    loop.finish();
    frames.step();
    expect(onEmpty).toHaveBeenCalledTimes(1);
  });

  it("shows everything received when stopped by a failure, then stops", () => {
    const frames = manualFrames();
    const onUpdate = vi.fn();
    const loop = new RevealLoop(frames.schedule, { onUpdate });
    loop.start();
    loop.receive("partial answer");
    frames.step();
    loop.stop();
    expect(onUpdate).toHaveBeenLastCalledWith("partial answer", "artial answer");
    frames.step();
    expect(frames.waiting).toBe(0);
  });
});
