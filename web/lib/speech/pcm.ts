// Recorded audio as the speech gateway wants it: 16 kHz, 16-bit signed little-endian PCM,
// sent in frames of 100 ms.

export const TARGET_SAMPLE_RATE = 16000;
/** 100 ms of 16 kHz 16-bit audio. */
export const AUDIO_FRAME_BYTES = 3200;

/**
 * Reduces float samples at `deviceRate` to 16 kHz by keeping, for output sample i, the input
 * sample at ⌊i × r⌋ (r = deviceRate / 16000, at least 1), without filtering, and converts
 * each to 16 bits: clamped to [−1, 1], scaled by 32768 below zero and 32767 otherwise.
 */
export function reduceTo16kPcm(samples: Float32Array, deviceRate: number): Int16Array {
  const ratio = Math.max(1, deviceRate / TARGET_SAMPLE_RATE);
  const length = Math.ceil(samples.length / ratio);
  const out = new Int16Array(length);
  for (let i = 0; i < length; i++) {
    const sample = Math.max(-1, Math.min(1, samples[Math.floor(i * ratio)]));
    out[i] = sample < 0 ? sample * 32768 : sample * 32767;
  }
  return out;
}

/** The samples as little-endian bytes, whatever the machine's byte order. */
export function pcmBytes(samples: Int16Array): Uint8Array {
  const bytes = new Uint8Array(samples.length * 2);
  const view = new DataView(bytes.buffer);
  samples.forEach((sample, i) => view.setInt16(i * 2, sample, true));
  return bytes;
}

/** Frame k covers bytes [3200k, 3200(k+1)) or up to the end; no empty frame. */
export function audioFrames(bytes: Uint8Array, frameBytes = AUDIO_FRAME_BYTES): Uint8Array[] {
  const frames: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += frameBytes) frames.push(bytes.subarray(at, at + frameBytes));
  return frames;
}
