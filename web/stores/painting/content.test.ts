import { describe, expect, it } from "vitest";
import { createContentLoader } from "./content";

describe("painting content loader", () => {
  it("reads and flattens the files once, however often the screen asks", async () => {
    let reads = 0;
    const loader = createContentLoader(async () => {
      reads++;
      return [[{ name: "表情", subCategories: [{ name: "正面的表情", tags: [["微笑", "smile"]] }] }], ["a sunset"]];
    });
    const [a, b] = await Promise.all([loader.load(), loader.load()]);
    await loader.load();
    expect(reads).toBe(1);
    expect(a).toBe(b);
    expect(a.entries).toEqual([{ category: "表情", subCategory: "正面的表情", key: "微笑", value: "smile" }]);
    expect(loader.current?.randomPrompts).toEqual(["a sunset"]);
  });

  it("may be tried again after a failed read", async () => {
    let reads = 0;
    const loader = createContentLoader(async () => {
      if (reads++ === 0) throw new Error("chunk failed");
      return [[], []];
    });
    await expect(loader.load()).rejects.toThrow("chunk failed");
    await expect(loader.load()).resolves.toMatchObject({ entries: [] });
  });
});
