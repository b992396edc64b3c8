import { describe, expect, it } from "vitest";
import { centredCropper, clampCropper, clampExtender, fitScale } from "./geometry";

describe("view and rectangles", () => {
  it.each([
    { w: 4000, h: 3000, scale: 400 / 3000 },
    { w: 500, h: 300, scale: 1 },
    { w: 1920, h: 300, scale: 0.5 },
  ])("a $w×$h picture fits a 960×600 window at $scale", ({ w, h, scale }) => {
    expect(fitScale(w, h, 960, 600)).toBeCloseTo(scale, 10);
  });

  it("a crop rectangle on a 400×300 picture starts at (-56, -106) and keeps sides of at least 400 and 300", () => {
    const start = centredCropper(400, 300);
    expect(start).toEqual({ x: -56, y: -106, width: 512, height: 512 });
    const resized = clampCropper({ x: 0, y: 0, width: 100, height: 50 }, { x: 0, y: 0, width: 400, height: 300 }, 400, 300);
    expect(resized).toEqual({ x: 0, y: 0, width: 400, height: 300 });
  });

  it.each([
    { name: "moved past the left edge", next: { x: -20, y: 10, width: 512, height: 512 }, was: { x: 5, y: 10, width: 512, height: 512 }, out: { x: 0, y: 10, width: 512, height: 512 } },
    { name: "moved past the right edge", next: { x: 600, y: 0, width: 512, height: 512 }, was: { x: 100, y: 0, width: 512, height: 512 }, out: { x: 488, y: 0, width: 512, height: 512 } },
    { name: "left edge dragged inwards too far", next: { x: 300, y: 0, width: 400, height: 512 }, was: { x: 100, y: 0, width: 600, height: 512 }, out: { x: 188, y: 0, width: 512, height: 512 } },
    { name: "right edge dragged past the picture", next: { x: 600, y: 0, width: 600, height: 512 }, was: { x: 600, y: 0, width: 512, height: 512 }, out: { x: 600, y: 0, width: 400, height: 512 } },
  ])("crop on 1000×800: $name", ({ next, was, out }) => {
    expect(clampCropper(next, was, 1000, 800)).toEqual(out);
  });

  it("in xy the bottom edge of an extend rectangle at y = -100 on a 600 px high picture stays at least 700 high", () => {
    const was = { x: 0, y: -100, width: 800, height: 900 };
    expect(clampExtender({ ...was, height: 650 }, was, 800, 600, "xy").height).toBe(700);
    expect(clampExtender({ ...was, height: 650 }, was, 800, 600, "y").height).toBe(650);
  });

  it("in xy the top edge cannot be dragged below the picture's top", () => {
    const was = { x: 0, y: -100, width: 800, height: 900 };
    expect(clampExtender({ ...was, y: 40, height: 760 }, was, 800, 600, "xy")).toMatchObject({ y: 0, height: 800 });
  });
});
