// The band-by-band PNG encoder, read back with the test PNG reader (signature, chunk CRCs,
// IHDR first, IEND last, filters undone): the rows come out as they went in, whatever the bands.
import { describe, expect, it } from "vitest";
// @ts-expect-error -- a plain ES module shared with the browser tests, without types
import { decodePng } from "../e2e/lib/png.mjs";
import { createPngWriter } from "./png-writer";

/** RGBA rows where every pixel differs from its neighbours, with an alpha that must be ignored. */
function picture(width: number, height: number): Uint8ClampedArray {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    rgba[i * 4] = (i * 7) & 0xff;
    rgba[i * 4 + 1] = (i * 13 + 5) & 0xff;
    rgba[i * 4 + 2] = 255 - (i & 0xff);
    rgba[i * 4 + 3] = i % 3 === 0 ? 0 : 128;
  }
  return rgba;
}

async function encode(width: number, rgba: Uint8ClampedArray, bands: number[]): Promise<Buffer> {
  const height = bands.reduce((a, b) => a + b, 0);
  const png = createPngWriter(width, height);
  let row = 0;
  for (const rows of bands) {
    await png.addRows(rgba.subarray(row * width * 4, (row + rows) * width * 4), rows);
    row += rows;
  }
  const blob = await png.finish();
  expect(blob.type).toBe("image/png");
  return Buffer.from(await blob.arrayBuffer());
}

describe("createPngWriter", () => {
  it.each([
    ["one band", 5, [7]],
    ["uneven bands", 5, [3, 3, 1]],
    ["a band per row", 4, [1, 1, 1, 1, 1]],
    ["a wide picture in large bands", 1500, [400, 400, 200]],
  ])("gives back the rows it was fed: %s", async (_name, width, bands) => {
    const height = bands.reduce((a, b) => a + b, 0);
    const rgba = picture(width, height);
    const decoded = decodePng(await encode(width, rgba, bands));
    expect([decoded.width, decoded.height]).toEqual([width, height]);
    const opaque = Uint8Array.from(rgba, (value, i) => (i % 4 === 3 ? 255 : value));
    expect(Buffer.compare(decoded.pixels, Buffer.from(opaque))).toBe(0);
  });

  it("compresses a white card with a few lines of text to far less than its pixels", async () => {
    const width = 600;
    const height = 2000;
    const rgba = new Uint8ClampedArray(width * height * 4).fill(255);
    for (let y = 100; y < height; y += 40) rgba.fill(40, (y * width + 20) * 4, (y * width + 400) * 4);
    const bytes = await encode(width, rgba, [1024, 976]);
    expect(bytes.length).toBeLessThan(20_000);
    expect(decodePng(bytes).pixels[(140 * width + 30) * 4]).toBe(40);
  });

  it.each([
    ["a size of zero", () => createPngWriter(0, 10)],
    ["a fractional size", () => createPngWriter(10.5, 10)],
  ])("refuses %s", (_name, make) => {
    expect(make).toThrow(RangeError);
  });

  it("refuses rows past the bottom and a picture closed before its last row", async () => {
    const rgba = picture(3, 4);
    const over = createPngWriter(3, 2);
    await expect(over.addRows(rgba, 3)).rejects.toThrow(/2 rows tall/);
    const short = createPngWriter(3, 4);
    await short.addRows(rgba, 2);
    await expect(short.finish()).rejects.toThrow(/only 2/);
    await expect(createPngWriter(3, 4).addRows(rgba.subarray(0, 20), 2)).rejects.toThrow(/need 24 bytes/);
  });
});
