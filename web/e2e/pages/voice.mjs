// Page helpers of the voice features: a browser whose microphone plays a recording, and a log
// of what pages say to the speech gateway.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium } from "../lib/browser.mjs";

// The fake microphone plays its file in a loop. The recogniser ends a sentence after half a second
// of silence, and espeak-ng leaves only about 0.35 s after the last word: looped as it is, the
// repetitions run together into one long sentence that PocketSphinx hears as a jumble of words.
// Silence around the speech makes every repetition a sentence of its own.
const SILENCE_BEFORE_S = 0.4;
const SILENCE_AFTER_S = 1.2;

/**
 * A WAV file of `text` spoken by espeak-ng (US English) with silence before and after, so that
 * every repetition of a looping microphone is a sentence of its own; made once per text.
 */
export function spokenWav(text) {
  const file = path.join(os.tmpdir(), `quorvel-e2e-spoken-${text.replace(/\W+/g, "-")}.wav`);
  if (fs.existsSync(file)) return file;
  const bare = `${file}.bare`;
  execFileSync("espeak-ng", ["-v", "en-us", "-w", bare, text]);
  const { format, data } = wavChunks(fs.readFileSync(bare));
  fs.rmSync(bare);
  const bytesPerSecond = format.readUInt32LE(8);
  const blockAlign = format.readUInt16LE(12);
  const silence = (seconds) => Buffer.alloc(Math.round((bytesPerSecond * seconds) / blockAlign) * blockAlign);
  fs.writeFileSync(file, wavFile(format, Buffer.concat([silence(SILENCE_BEFORE_S), data, silence(SILENCE_AFTER_S)])));
  return file;
}

/** The "fmt " and "data" chunks of a RIFF WAVE file. */
function wavChunks(bytes) {
  const chunks = {};
  for (let at = 12; at + 8 <= bytes.length; ) {
    const id = bytes.toString("latin1", at, at + 4);
    // espeak-ng may leave the data size unset when it writes to a pipe; the data then runs to the end.
    const size = Math.min(bytes.readUInt32LE(at + 4), bytes.length - at - 8);
    chunks[id] = bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size % 2);
  }
  if (!chunks["fmt "] || !chunks.data) throw new Error("espeak-ng wrote no usable WAV file");
  return { format: chunks["fmt "], data: chunks.data };
}

function wavFile(format, data) {
  const header = Buffer.alloc(12);
  header.write("RIFF", 0, "latin1");
  header.writeUInt32LE(4 + 8 + format.length + 8 + data.length, 4);
  header.write("WAVE", 8, "latin1");
  const chunk = (id, body) => {
    const head = Buffer.alloc(8);
    head.write(id, 0, "latin1");
    head.writeUInt32LE(body.length, 4);
    return [head, body];
  };
  return Buffer.concat([header, ...chunk("fmt ", format), ...chunk("data", data)]);
}

/**
 * A Chromium whose default microphone plays `wavFile` in a loop and whose pages may play
 * sound without a gesture. The caller closes it.
 */
export function launchWithMicrophone(wavFile) {
  return launchChromium({
    args: [
      "--use-fake-ui-for-media-stream",
      "--use-fake-device-for-media-stream",
      `--use-file-for-fake-audio-capture=${wavFile}`,
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
}

/**
 * Records every speech-gateway conversation of `page`: for each connection, its control
 * messages, its events and the bytes of audio in each direction, in arrival order.
 */
export function recordGateway(page) {
  const connections = [];
  page.on("websocket", (socket) => {
    if (!socket.url().includes("/ws/v1")) return;
    const connection = { url: socket.url(), sent: [], received: [], audioIn: 0, audioOut: 0, closed: false, openedAt: Date.now() };
    connections.push(connection);
    socket.on("framesent", ({ payload }) => {
      if (typeof payload === "string") connection.sent.push(JSON.parse(payload));
      else connection.audioOut += payload.length;
    });
    socket.on("framereceived", ({ payload }) => {
      if (typeof payload === "string") connection.received.push({ ...JSON.parse(payload), at: Date.now() });
      else connection.audioIn += payload.length;
    });
    socket.on("close", () => {
      connection.closed = true;
      connection.closedAt = Date.now();
    });
  });
  return connections;
}

/** The texts of the synthesis requests, in the order they were sent. */
export function synthesisTexts(connections) {
  return connections.flatMap((c) => c.sent.filter((m) => m.header?.name === "StartSynthesis").map((m) => m.payload.text));
}

/** The sentences the gateway recognised, in the order they arrived. */
export function recognised(connections) {
  return connections.flatMap((c) => c.received.filter((e) => e.header.name === "SentenceEnd").map((e) => e.payload.result));
}

/** Resolves once `predicate()` holds; throws with `what` after `ms`. */
export async function waitUntil(predicate, what, ms = 30_000) {
  const deadline = Date.now() + ms;
  while (!(await predicate())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
