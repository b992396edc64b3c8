import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const START_TIMEOUT_MS = 30_000;
const REQUIRED_LISTENERS = ["chat", "object-store", "ui", "inpaint", "speech"];

/**
 * Starts the local services on their default ports with a fresh data folder and
 * resolves with the listener URLs once each has printed its "listening" line.
 */
export async function startServices({ binary, uiDir, ports }) {
  if (!fs.existsSync(binary)) {
    throw new Error(`the local services are not built: ${binary} is missing (run scripts/build.sh)`);
  }
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-e2e-data-"));
  const child = spawn(binary, [], {
    env: {
      ...process.env,
      QUORVEL_CHAT_PORT: String(ports.chat),
      QUORVEL_OBJECT_STORE_PORT: String(ports.objectStore),
      QUORVEL_UI_PORT: String(ports.ui),
      QUORVEL_INPAINT_PORT: String(ports.inpaint),
      QUORVEL_SPEECH_PORT: String(ports.speech),
      QUORVEL_DATA_DIR: dataDir,
      QUORVEL_UI_DIR: uiDir,
      // Started for tests: the completion paths' test switches (stall, fail, …) work only then.
      QUORVEL_TEST_SWITCHES: "1",
    },
    stdio: ["ignore", "pipe", "pipe"],
  });

  const output = [];
  const listeners = {};
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`the local services did not report their listeners within ${START_TIMEOUT_MS} ms:\n${output.join("")}`)),
      START_TIMEOUT_MS,
    );
    const onData = (chunk) => {
      const text = chunk.toString();
      output.push(text);
      for (const match of text.matchAll(/^listening (\S+) (\S+)/gm)) listeners[match[1]] = match[2];
      if (REQUIRED_LISTENERS.every((name) => listeners[name])) {
        clearTimeout(timer);
        resolve();
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", (chunk) => output.push(chunk.toString()));
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`the local services exited (code ${code}) before they were ready:\n${output.join("")}`));
    });
  });
  try {
    await ready;
  } catch (error) {
    child.kill("SIGTERM");
    fs.rmSync(dataDir, { recursive: true, force: true });
    throw error;
  }

  return {
    urls: listeners,
    log: () => output.join(""),
    stop: async () => {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once("exit", resolve));
        child.kill("SIGTERM");
        await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
        if (child.exitCode === null) child.kill("SIGKILL");
      }
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
