// A small image server for tests: it answers the painting proxy's paths over a real
// socket, records every request, and lets a test choose the answers.
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  method: string;
  path: string;
  headers: IncomingMessage["headers"];
  /** The raw body text, so tests can check field order. */
  text: string;
  body: unknown;
}

export interface Answer {
  status?: number;
  body: unknown;
  /** Sent as is instead of JSON. */
  raw?: string;
}

/** One-pixel PNG pictures in Base64, distinguishable by colour. */
export const PNG_RED = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
export const PNG_BLUE = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPj/HwADBwIAMCbHYQAAAABJRU5ErkJggg==";

export async function startFakeWebui() {
  const requests: RecordedRequest[] = [];
  const answers = new Map<string, Answer | ((request: RecordedRequest) => Answer)>();
  const defaults: Record<string, Answer> = {
    "GET /quorvel/public/chat/sdapi/v1/options": { body: { sd_model_checkpoint: "base-model" } },
    "POST /quorvel/public/chat/sdapi/v1/options": { body: null },
    "POST /quorvel/public/chat/sdapi/v1/txt2img": { body: { images: [PNG_RED] } },
    "POST /quorvel/public/chat/sdapi/v1/img2img": { body: { images: [PNG_RED] } },
    "POST /quorvel/public/chat/sdapi/v1/extra-single-image": { body: { image: PNG_BLUE } },
    "POST /quorvel/public/chat/deleteImages": { body: null },
    "POST /quorvel/public/chat/getHistoryImages": { body: [] },
  };
  const server: Server = createServer((req, res) => {
    let text = "";
    req.on("data", (chunk) => (text += chunk));
    req.on("end", () => {
      const path = req.url ?? "";
      let body: unknown = undefined;
      try {
        body = text ? JSON.parse(text) : undefined;
      } catch {
        body = text;
      }
      const request = { method: req.method ?? "", path, headers: req.headers, text, body };
      requests.push(request);
      const key = `${request.method} ${path}`;
      const chosen = answers.get(key) ?? defaults[key];
      const answer = typeof chosen === "function" ? chosen(request) : chosen;
      if (!answer) {
        res.writeHead(404, { "Content-Type": "application/json" }).end(JSON.stringify({ message: "not found" }));
        return;
      }
      if (path.startsWith("/objects/")) {
        res.writeHead(answer.status ?? 200, { "Content-Type": "image/png" }).end(Buffer.from(String(answer.body), "base64"));
        return;
      }
      res
        .writeHead(answer.status ?? 200, { "Content-Type": "application/json" })
        .end(answer.raw ?? JSON.stringify(answer.body));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    chatBaseUrl: `${origin}/quorvel`,
    objectStoreUrl: `${origin}/objects`,
    requests,
    /** Requests to one path below the proxy, e.g. "/sdapi/v1/txt2img". */
    to: (path: string) => requests.filter((r) => r.path === `/quorvel/public/chat${path}`),
    answer(method: string, path: string, answer: Answer | ((request: RecordedRequest) => Answer)) {
      answers.set(`${method} ${path.startsWith("/objects/") ? path : `/quorvel/public/chat${path}`}`, answer);
    },
    reset() {
      requests.length = 0;
      answers.clear();
    },
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

export function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}
