import { describe, expect, it } from "vitest";
import { moreComments } from "./comment-badges";
import { sheetShouldClose } from "./comment-panel";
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
