// A PNG encoder fed band by band: a picture taller than any canvas is drawn in bands and its
// pixel rows are compressed as they come, so the whole picture never sits in memory uncompressed.
// Output: 8-bit RGB (the bands are drawn on an opaque background), every row with the "Up"
// filter, which turns the long runs of identical rows of a text card into zeros.

const SIGNATURE = Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a);
const COLOUR_RGB = 2;
const FILTER_UP = 2;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(parts: readonly Uint8Array[]): number {
  let c = 0xffffffff;
  for (const bytes of parts) for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32([out.subarray(4, 8 + data.length)]));
  return out;
}

export interface PngWriter {
  /** Adds the next `rows` rows, given as RGBA (4 bytes a pixel, alpha ignored), top to bottom. */
  addRows(rgba: Uint8Array | Uint8ClampedArray, rows: number): Promise<void>;
  /** Closes the picture; fails when fewer or more rows came than the picture is tall. */
  finish(): Promise<Blob>;
}

export function createPngWriter(width: number, height: number): PngWriter {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1) {
    throw new RangeError(`a PNG needs a positive whole size, not ${width}×${height}`);
  }
  const stride = width * 3;
  let previous = new Uint8Array(stride);
  let current = new Uint8Array(stride);
  let written = 0;

  const deflate = new CompressionStream("deflate");
  const writer = deflate.writable.getWriter();
  const compressed: Uint8Array[] = [];
  const reading = (async () => {
    const reader = deflate.readable.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      compressed.push(value);
    }
  })();
  // A failure of the reader surfaces in finish(); this keeps it from being reported as unhandled first.
  reading.catch(() => undefined);

  return {
    async addRows(rgba, rows) {
      if (rgba.length < rows * width * 4) throw new RangeError(`${rows} rows need ${rows * width * 4} bytes, got ${rgba.length}`);
      if (written + rows > height) throw new RangeError(`the picture is ${height} rows tall; ${written + rows} were given`);
      const filtered = new Uint8Array(rows * (stride + 1));
      for (let y = 0; y < rows; y++) {
        const source = y * width * 4;
        for (let x = 0, s = source; x < stride; x += 3, s += 4) {
          current[x] = rgba[s];
          current[x + 1] = rgba[s + 1];
          current[x + 2] = rgba[s + 2];
        }
        const target = y * (stride + 1);
        filtered[target] = FILTER_UP;
        for (let x = 0; x < stride; x++) filtered[target + 1 + x] = (current[x] - previous[x]) & 0xff;
        [previous, current] = [current, previous];
      }
      written += rows;
      await writer.ready;
      await writer.write(filtered);
    },
    async finish() {
      if (written !== height) {
        await writer.abort().catch(() => undefined);
        throw new RangeError(`the picture is ${height} rows tall; only ${written} were given`);
      }
      await writer.close();
      await reading;
      const header = new Uint8Array(13);
      const view = new DataView(header.buffer);
      view.setUint32(0, width);
      view.setUint32(4, height);
      header.set([8, COLOUR_RGB, 0, 0, 0], 8);
      const parts: BlobPart[] = [SIGNATURE, chunk("IHDR", header)];
      for (const data of compressed) parts.push(chunk("IDAT", data));
      parts.push(chunk("IEND", new Uint8Array(0)));
      return new Blob(parts, { type: "image/png" });
    },
  };
}
