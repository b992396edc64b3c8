// The recogniser and the synthesiser against the real local speech gateway: recorded speech
// made by espeak-ng goes in, recognised sentences and MP3 come out.
import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import WebSocketImpl from "ws";
import { noteMissingBinary, startLocalServices, type LocalServices } from "../chat/local-services.fixture";
import type { AudioOutput } from "./audio-output";
import { fetchSpeechToken, type SpeechSettings } from "./protocol";
import { SpeechRecognizer } from "./recognizer";
import type { Recorder } from "./recorder";
import { SpeechSynthesizer } from "./synthesizer";

const skip = noteMissingBinary();
let services: LocalServices;
let settings: SpeechSettings;

beforeAll(async () => {
  if (skip) return;
  services = await startLocalServices({ QUORVEL_SPEECH_SENTENCE_END_MS: "300" });
  settings = { chatBaseUrl: services.chatBaseUrl, gatewayUrl: services.speechUrl, appKey: "0123456789abcdef" };
}, 30_000);
afterAll(async () => services?.stop());

const openSocket = (url: string) => new WebSocketImpl(url) as unknown as WebSocket;

/** Text spoken by espeak-ng as float samples at its own rate (22,050 Hz), with silence around. */
function spoken(text: string): { samples: Float32Array; sampleRate: number } {
  const wav = execFileSync("espeak-ng", ["-v", "en-us", "--stdout", text]);
  const sampleRate = wav.readUInt32LE(24);
  const data = wav.indexOf("data", 12);
  const pcm = wav.subarray(data + 8);
  const pad = sampleRate / 2;
  const samples = new Float32Array(pcm.length / 2 + 2 * pad);
  for (let i = 0; i < pcm.length / 2; i++) samples[pad + i] = pcm.readInt16LE(i * 2) / 32768;
  return { samples, sampleRate };
}

function recorderOf(recording: { samples: Float32Array; sampleRate: number }): Recorder {
  return { start: async () => undefined, stop: () => recording, destroy: () => undefined };
}

/** Resolves when `predicate` holds, polling; fails the test after `ms` (recognition is slow on a loaded machine). */
async function until(predicate: () => boolean, ms = 15_000): Promise<void> {
  const deadline = Date.now() + ms;
  while (!predicate()) {
    if (Date.now() > deadline) throw new Error("timed out");
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

describe.skipIf(skip)("speech recognition", () => {
  test("a held press of spoken English arrives as a sentence, and a second press works like the first", async () => {
    const sentences: string[] = [];
    const logs: unknown[][] = [];
    const recognizer = new SpeechRecognizer({
      settings,
      onSentence: (text) => sentences.push(text),
      createRecorder: () => recorderOf(spoken("hello world")),
      openSocket,
      log: (...parts) => logs.push(parts),
    });
    for (const press of [1, 2]) {
      await recognizer.startSpeechRecognition();
      await until(() => logs.filter((parts) => parts[0] === "TranscriptionStarted").length === press);
      recognizer.stopSpeechRecognition();
      await until(() => sentences.length === press, 90_000);
      expect(sentences[press - 1]).toContain("hello");
    }
    recognizer.dispose();
  }, 200_000);

  test("audio released before the connection is open is dropped, one log line per frame", async () => {
    const logs: unknown[][] = [];
    let releaseToken!: () => void;
    const recognizer = new SpeechRecognizer({
      settings,
      onSentence: () => undefined,
      // 0.5 s at 16 kHz after reduction: 16,000 bytes, five frames.
      createRecorder: () => recorderOf({ samples: new Float32Array(24000), sampleRate: 48000 }),
      openSocket,
      fetchToken: () => new Promise<void>((resolve) => (releaseToken = resolve)).then(() => fetchSpeechToken(settings.chatBaseUrl)),
      log: (...parts) => logs.push(parts),
    });
    const started = recognizer.startSpeechRecognition();
    await until(() => releaseToken !== undefined);
    recognizer.stopSpeechRecognition();
    expect(logs.filter((parts) => parts[0] === "websocket未连接")).toHaveLength(5);
    releaseToken();
    await started;
    recognizer.dispose();
  });

  test("a token that cannot be fetched keeps the earlier connection, which still takes the audio", async () => {
    const sentences: string[] = [];
    const logs: unknown[][] = [];
    let tokens = 0;
    const recognizer = new SpeechRecognizer({
      settings,
      onSentence: (text) => sentences.push(text),
      createRecorder: () => recorderOf(spoken("hello world")),
      openSocket,
      fetchToken: () => (++tokens === 1 ? fetchSpeechToken(settings.chatBaseUrl) : Promise.reject(new Error("offline"))),
      log: (...parts) => logs.push(parts),
    });
    await recognizer.startSpeechRecognition();
    await until(() => logs.some((parts) => parts[0] === "TranscriptionStarted"));
    await recognizer.startSpeechRecognition();
    expect(logs.some((parts) => parts[0] === "token unavailable")).toBe(true);
    recognizer.stopSpeechRecognition();
    await until(() => sentences.length === 1, 90_000);
    expect(sentences[0]).toContain("hello");
    recognizer.dispose();
  }, 120_000);

  test("a refused microphone fails the start and opens no connection", async () => {
    let sockets = 0;
    const recognizer = new SpeechRecognizer({
      settings,
      onSentence: () => undefined,
      createRecorder: () => ({ start: () => Promise.reject(new Error("NotAllowedError")), stop: () => ({ samples: new Float32Array(), sampleRate: 16000 }), destroy: () => undefined }),
      openSocket: (url) => {
        sockets++;
        return openSocket(url);
      },
      log: () => undefined,
    });
    await expect(recognizer.startSpeechRecognition()).rejects.toThrow("NotAllowedError");
    recognizer.stopSpeechRecognition();
    expect(sockets).toBe(0);
  });
});

/** An output that keeps the bytes and ends as soon as the stream ends. */
function collectingOutput() {
  const bytes: number[] = [];
  let resolveEnded!: () => void;
  const output: AudioOutput & { bytes: number[]; ends: number } = {
    bytes,
    ends: 0,
    ready: Promise.resolve(),
    ended: new Promise<void>((resolve) => (resolveEnded = resolve)),
    append: (chunk) => void bytes.push(...chunk),
    end: () => {
      output.ends++;
      resolveEnded();
    },
    stop: () => resolveEnded(),
  };
  return output;
}

/** A factory of collecting outputs, and every output it made. */
function collectingOutputs() {
  const outputs: ReturnType<typeof collectingOutput>[] = [];
  const createOutput = () => {
    outputs.push(collectingOutput());
    return outputs.at(-1)!;
  };
  return { outputs, createOutput };
}

describe.skipIf(skip)("speech synthesis", () => {
  test("speaks a text as MP3 that arrives before the operation completes", async () => {
    const { outputs, createOutput } = collectingOutputs();
    const logs: unknown[][] = [];
    const synthesizer = new SpeechSynthesizer({
      settings,
      openSocket,
      createOutput,
      log: (...parts) => logs.push(parts),
    });
    await synthesizer.startTextToSpeech("你好，今天天气真热啊,", "xiaobei");
    expect(outputs).toHaveLength(1);
    expect(outputs[0].bytes.length).toBeGreaterThan(1000);
    expect(outputs[0].bytes[0]).toBe(0xff);
    expect(logs.some((parts) => String(parts[0]).includes("SynthesisCompleted"))).toBe(true);
    synthesizer.stopTextToSpeech();
    expect(logs.at(-1)).toEqual(["Synthesis was closed or has not started"]);
  }, 30_000);

  test("an unknown voice ends the segment with what arrived (nothing), so reading moves on", async () => {
    const output = collectingOutput();
    const synthesizer = new SpeechSynthesizer({ settings, openSocket, createOutput: () => output, log: () => undefined });
    await synthesizer.startTextToSpeech("hello", "nobody");
    expect(output.bytes).toHaveLength(0);
    expect(output.ends).toBeGreaterThan(0);
  });

  test("a text started while an earlier one still waits for its token takes over: only the later one is spoken", async () => {
    const { outputs, createOutput } = collectingOutputs();
    let releaseFirst!: () => void;
    let tokens = 0;
    const synthesizer = new SpeechSynthesizer({
      settings,
      openSocket,
      createOutput,
      fetchToken: () =>
        ++tokens === 1
          ? new Promise<void>((resolve) => (releaseFirst = resolve)).then(() => fetchSpeechToken(settings.chatBaseUrl))
          : fetchSpeechToken(settings.chatBaseUrl),
      log: () => undefined,
    });
    const first = synthesizer.startTextToSpeech("the earlier reply");
    const second = synthesizer.startTextToSpeech("the new reply");
    releaseFirst();
    await Promise.all([first, second]);
    expect(outputs).toHaveLength(1);
    expect(outputs[0].bytes.length).toBeGreaterThan(1000);
  }, 30_000);

  test("a token that cannot be fetched rejects the segment", async () => {
    const synthesizer = new SpeechSynthesizer({
      settings: { ...settings, chatBaseUrl: "http://127.0.0.1:9/quorvel" },
      openSocket,
      createOutput: collectingOutput,
      log: () => undefined,
    });
    await expect(synthesizer.startTextToSpeech("hello")).rejects.toThrow();
  });
});
