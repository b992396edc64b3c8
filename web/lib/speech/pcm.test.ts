import { describe, expect, test } from "vitest";
import { audioFrames, pcmBytes, reduceTo16kPcm } from "./pcm";

describe("reduction to 16 kHz PCM", () => {
  test("keeps every third sample of a 48 kHz ramp and scales each sign by its own factor", () => {
    // A ramp from −1 to just under +1 over 480 samples: sample k is −1 + k/240.
    const ramp = Float32Array.from({ length: 480 }, (_, k) => -1 + k / 240);
    const pcm = reduceTo16kPcm(ramp, 48000);
    expect(pcm.length).toBe(160);
    for (let i = 0; i < pcm.length; i++) {
      const kept = Math.fround(-1 + (3 * i) / 240);
      expect(pcm[i]).toBe(Math.trunc(kept < 0 ? kept * 32768 : kept * 32767));
    }
    expect(pcm[0]).toBe(-32768);
    expect(pcm[80]).toBe(0);
  });

  test.each([
    { rate: 44100, input: 44100, output: 16000 },
    { rate: 22050, input: 2205, output: 1600 },
    // Slower devices are not stretched: every sample is kept.
    { rate: 8000, input: 800, output: 800 },
  ])("a $rate Hz recording of $input samples becomes $output samples", ({ rate, input, output }) => {
    expect(reduceTo16kPcm(new Float32Array(input), rate).length).toBe(output);
  });

  test("takes the sample at ⌊i × r⌋ for a rate that is no whole multiple", () => {
    const samples = Float32Array.from({ length: 12 }, (_, k) => k / 100);
    // r = 44100 / 16000 = 2.75625: positions 0, 2, 5, 8, 11.
    expect(Array.from(reduceTo16kPcm(samples, 44100))).toEqual([0, 2, 5, 8, 11].map((k) => Math.trunc(Math.fround(k / 100) * 32767)));
  });

  test("clamps samples outside [−1, 1]", () => {
    expect(Array.from(reduceTo16kPcm(Float32Array.from([2, -3, 1, -1]), 16000))).toEqual([32767, -32768, 32767, -32768]);
  });

  test("writes little-endian bytes", () => {
    expect(Array.from(pcmBytes(Int16Array.from([0x0102, -2])))).toEqual([0x02, 0x01, 0xfe, 0xff]);
  });
});

describe("audio frames of 3,200 bytes", () => {
  test.each([
    { bytes: 0, sizes: [] },
    { bytes: 100, sizes: [100] },
    { bytes: 6400, sizes: [3200, 3200] },
    { bytes: 6500, sizes: [3200, 3200, 100] },
  ])("$bytes bytes are sent as $sizes", ({ bytes, sizes }) => {
    const data = Uint8Array.from({ length: bytes }, (_, k) => k % 251);
    const frames = audioFrames(data);
    expect(frames.map((frame) => frame.length)).toEqual(sizes);
    expect(frames.flatMap((frame) => Array.from(frame))).toEqual(Array.from(data));
  });
});
