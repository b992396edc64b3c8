// A small inpainting service for the store's tests, and media that stand in for the canvas:
// a "picture" is the text "<width>x<height>#<tag>".
import http from "node:http";
import type { AddressInfo } from "node:net";
import type { EditorDeps, EditorMedia } from "./deps";
import type { Render } from "./defaults";

export interface Received {
  path: string;
  body: Record<string, unknown>;
}

export interface FakeService {
  base: string;
  received: Received[];
  /** The next answers of "/inpaint": a picture text or an error text with a status. */
  answers: ({ picture: string; seed?: string } | { status: number; errors: string })[];
  close(): Promise<void>;
}

export async function startFakeService(): Promise<FakeService> {
  const received: Received[] = [];
  const answers: FakeService["answers"] = [];
  const server = http.createServer((req, res) => {
    let text = "";
    req.on("data", (chunk) => (text += chunk));
    req.on("end", () => {
      const path = (req.url ?? "").replace(/^\/api\/v1/, "");
      received.push({ path, body: text && req.headers["content-type"]?.includes("json") ? JSON.parse(text) : {} });
      if (path === "/inpaint") {
        const answer = answers.shift() ?? { picture: "64x48#result" };
        if ("errors" in answer) {
          res.writeHead(answer.status, { "Content-Type": "application/json" });
          res.end(JSON.stringify({ errors: answer.errors }));
          return;
        }
        res.writeHead(200, { "Content-Type": "image/png", ...(answer.seed ? { "X-Seed": answer.seed } : {}) });
        res.end(answer.picture);
        return;
      }
      if (path === "/save_image") {
        res.writeHead(200, { "Content-Type": "application/json" });
        res.end('{"name":"photo.png"}');
        return;
      }
      if (path.startsWith("/run_plugin_gen_image")) {
        res.writeHead(200, { "Content-Type": "image/png" });
        res.end("128x96#plugin");
        return;
      }
      res.writeHead(404, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ errors: "no such path" }));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    base: `http://127.0.0.1:${port}`,
    received,
    answers,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

export const textMedia: EditorMedia = {
  async load(blob: Blob): Promise<Render> {
    const text = await blob.text();
    const match = /^(\d+)x(\d+)/.exec(text);
    if (!match) throw new Error(`not a picture: ${text}`);
    return { width: Number(match[1]), height: Number(match[2]), image: text as unknown as CanvasImageSource, blob };
  },
  async drawMask(width, height, masks, lines) {
    return new Blob([`${width}x${height}#mask:${masks.length}:${lines.length}`]);
  },
  async dataUrl(blob) {
    return `data:text/plain,${await blob.text()}`;
  },
  download() {},
};

export function testDeps(base: string, uploads: File[] = []): EditorDeps {
  return {
    inpaintBaseUrl: base,
    media: textMedia,
    upload: async (file) => {
      uploads.push(file);
      return `upload/${file.name}`;
    },
    canUpload: () => true,
    now: () => 0,
  };
}

export function picture(width: number, height: number, name = "photo.png"): File {
  return new File([`${width}x${height}#opened`], name, { type: "image/png" });
}
