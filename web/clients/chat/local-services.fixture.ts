// The real local services for client tests: the binary built from services/, started on free
// ports with a fresh data folder, stopped after the file's tests.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

/** Where the services binary is: QUORVEL_SERVICES_BIN, else the official build, else a developer build. */
export function servicesBinary(): string | undefined {
  const candidates = [
    process.env.QUORVEL_SERVICES_BIN,
    path.join(REPO, "build/services/quorvel-services"),
    path.join(REPO, "build-chat/services/quorvel-services"),
  ];
  return candidates.find((candidate): candidate is string => !!candidate && existsSync(candidate));
}

/** Says once, visibly, why a file's service tests did not run. */
export function noteMissingBinary(): boolean {
  const binary = servicesBinary();
  if (!binary) {
    console.warn(
      "[local services] quorvel-services is not built (build/services/ or build-chat/services/, or set QUORVEL_SERVICES_BIN); skipping the tests against the local services",
    );
  }
  return binary === undefined;
}

export interface LocalServices {
  chatBaseUrl: string;
  uiUrl: string;
  /** The speech gateway's WebSocket URL ("ws://…/ws/v1"). */
  speechUrl: string;
  stop(): Promise<void>;
}

export async function startLocalServices(env: Record<string, string> = {}): Promise<LocalServices> {
  const binary = servicesBinary();
  if (!binary) throw new Error("the local services binary is not built");
  const dataDir = mkdtempSync(path.join(tmpdir(), "quorvel-chat-test-"));
  const child: ChildProcess = spawn(binary, [], {
    env: {
      ...process.env,
      QUORVEL_CHAT_PORT: "0",
      QUORVEL_OBJECT_STORE_PORT: "0",
      QUORVEL_UI_PORT: "0",
      // Test files run in parallel, so no listener may take a fixed port.
      QUORVEL_PREDICTION_PORT: "0",
      QUORVEL_INPAINT_PORT: "0",
      QUORVEL_SPEECH_PORT: "0",
      QUORVEL_DATA_DIR: dataDir,
      QUORVEL_OFFLINE_PACE_MS: "2",
      // Started for tests: the completion paths' test switches (stall, fail, …) work only then.
      QUORVEL_TEST_SWITCHES: "1",
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });

  const listening = await new Promise<Record<string, string>>((resolve, reject) => {
    let output = "";
    const found: Record<string, string> = {};
    const timer = setTimeout(() => reject(new Error(`the local services did not start:\n${output}`)), 15_000);
    const read = (chunk: Buffer) => {
      output += chunk.toString();
      for (const match of output.matchAll(/^listening (\S+) (\S+)$/gm)) found[match[1]] = match[2];
      if (found.chat && found.ui && found.speech) {
        clearTimeout(timer);
        resolve(found);
      }
    };
    child.stdout!.on("data", read);
    child.stderr!.on("data", read);
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`the local services exited with ${code}:\n${output}`));
    });
  });

  return {
    chatBaseUrl: listening.chat,
    uiUrl: listening.ui,
    speechUrl: listening.speech,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once("exit", resolve));
        child.kill("SIGTERM");
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
