import { describe, expect, it } from "vitest";
import { moreComments } from "./comment-badges";
import { releaseSpeed, sheetShouldClose } from "./comment-panel";
import { noticeDismissed } from "./delete-control";
import { pictureUrl } from "./summary-card";

describe("share view rules", () => {
  it.each([
    [0, undefined],
    [3, undefined],
    [4, "+1"],
    [5, "+2"],
    [102, "+99"],
    [5000, "+99"],
  ])("%i comments at one item show %s beyond three pictures", (count, more) => {
    expect(moreComments(count)).toBe(more);
  });

  it.each([
    ["dragged past half its height", 201, 400, 100, true],
    ["dragged to just half, slowly", 200, 400, 100, false],
    ["flung faster than 800 px/s", 60, 400, 801, true],
    ["flung at 800 px/s", 60, 400, 800, false],
  ])("a bottom sheet %s closes: %s", (_name, dragged, height, velocity, closes) => {
    expect(sheetShouldClose(dragged, height, velocity)).toBe(closes);
  });

  const drag = (...points: [number, number][]) => points.map(([t, y]) => ({ t, y }));
  it.each([
    // A second of slow dragging, then 60 px in the last 50 ms: 1200 px/s at release.
    ["a slow drag that ends in a quick flick", drag([0, 0], [500, 20], [1000, 40], [1050, 100]), 1200],
    // 100 px in the first 50 ms, then held for a second: no speed left at release.
    ["a quick start held still before release", drag([0, 0], [50, 100], [1000, 100], [1050, 100]), 0],
    ["an even drag", drag([0, 0], [100, 50], [200, 100]), 500],
    ["a press without a move", drag([0, 0]), 0],
  ])("%s is released at %i px/s", (_name, samples, speed) => {
    expect(releaseSpeed(samples)).toBeCloseTo(speed);
  });

  it.each([
    ["", false],
    ["dismissedDeleteButtonModal=true", true],
    ["a=1; dismissedDeleteButtonModal=true; b=2", true],
    ["dismissedDeleteButtonModal=false", false],
    ["xdismissedDeleteButtonModal=true", false],
  ])("the cookie %j dismisses the delete notice: %s", (cookie, dismissed) => {
    expect(noticeDismissed(cookie)).toBe(dismissed);
  });

  it.each([
    [null, "/Q.png"],
    ["https://pics.example/a.png", "https://pics.example/a.png"],
    ["/avatar.png", "/avatar.png"],
    ["//evil.example/a.png", "/Q.png"],
    ["javascript:alert(1)", "/Q.png"],
  ])("the picture %j is shown as %s", (url, shown) => {
    expect(pictureUrl(url)).toBe(shown);
  });
});
