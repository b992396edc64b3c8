import { describe, expect, it } from "vitest";
import { coverPlacement } from "./canvas";
import { ratioList, reducedRatio, roundUpToStep, sideBounds, sizeText } from "./sizes";

const show = (model: string, full = false) => ratioList(model, full).map((e) => `${e.label.join(":")} ${e.width}x${e.height}`);

describe("ratio list", () => {
  it("holds the 15 sizes of base 512, widest first", () => {
    expect(show("sd-v1-5")).toEqual([
      "2:1 1024x512", "1.85:1 947x512", "16:9 910x512", "7:4 896x512", "3:2 768x512", "4:3 683x512", "5:4 640x512",
      "1:1 512x512", "4:5 512x640", "3:4 512x683", "2:3 512x768", "4:7 512x896", "9:16 512x910", "1:1.85 512x947", "1:2 512x1024",
    ]);
  });

  it("drops 2:1 and 1.85:1 for a 768 model, whose area would be too large", () => {
    const list = show("sd-v2-1-768");
    expect(list[0]).toBe("16:9 1365x768");
    expect(list).toHaveLength(11);
    expect(list.some((e) => e.startsWith("2:1") || e.startsWith("1.85:1"))).toBe(false);
  });

  it("adds 3:1 and 4:1 in full control, within the bounds", () => {
    expect(show("", true).slice(0, 2)).toEqual(["4:1 2048x512", "3:1 1536x512"]);
    expect(show("", true).at(-1)).toBe("1:4 512x2048");
  });
});

describe("sizes", () => {
  it.each([
    [910, 960], [512, 512], [513, 576], [1, 64],
  ])("%i rounds up to %i", (side, rounded) => expect(roundUpToStep(side)).toBe(rounded));

  it("bounds a side by the base, 2048 and the area", () => {
    expect(sideBounds("", 512)).toEqual({ min: 512, max: 2048 });
    expect(sideBounds("", 1024)).toEqual({ min: 512, max: 1024 });
    expect(sideBounds("x-768", 2048)).toEqual({ min: 768, max: 768 });
  });

  it("shows ratios reduced and sizes with the multiplication sign", () => {
    expect(reducedRatio(910, 512)).toBe("455 : 256");
    expect(reducedRatio(1024, 512)).toBe("2 : 1");
    expect(sizeText(910, 512)).toBe("910 × 512");
  });

  it("places an initial image to cover the area, centred", () => {
    expect(coverPlacement(910, 512, 100, 100)).toEqual({ x: 0, y: -199, width: 910, height: 910 });
    expect(coverPlacement(512, 512, 200, 100)).toEqual({ x: -256, y: 0, width: 1024, height: 512 });
  });
});
