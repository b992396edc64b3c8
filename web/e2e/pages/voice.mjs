// Page helpers of the voice features: a browser whose microphone plays a recording, and a log
// of what pages say to the speech gateway.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium } from "../lib/browser.mjs";

/** A WAV file of `text` spoken by espeak-ng (US English), made once per text. */
export function spokenWav(text) {
  const file = path.join(os.tmpdir(), `quorvel-e2e-${text.replace(/\W+/g, "-")}.wav`);
  if (!fs.existsSync(file)) execFileSync("espeak-ng", ["-v", "en-us", "-w", file, text]);
  return file;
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

/** Resolves once `predicate()` holds; throws with `what` after `ms`. */
export async function waitUntil(predicate, what, ms = 30_000) {
  const deadline = Date.now() + ms;
  while (!(await predicate())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
