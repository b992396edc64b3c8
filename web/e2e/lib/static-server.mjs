// A stand-in for the local services' UI server, for front-end development before
// the services binary exists. It follows the same serving rule: the path itself,
// else path + ".html", else "/index.html".
import http from "node:http";
import fs from "node:fs/promises";
import path from "node:path";

const MIME = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".txt": "text/plain; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".webmanifest": "application/manifest+json",
  ".xml": "application/xml",
};

async function isFile(file) {
  try {
    return (await fs.stat(file)).isFile();
  } catch {
    return false;
  }
}

export async function startStaticServer(root, port) {
  const rootDir = path.resolve(root);
  const server = http.createServer(async (req, res) => {
    let key = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    if (key.length > 1 && key.endsWith("/")) key = key.slice(0, -1);
    if (key === "/" || key === "") key = "/index.html";
    const candidates = [key, `${key}.html`, "/index.html"];
    for (const candidate of candidates) {
      const file = path.join(rootDir, candidate);
      if (!file.startsWith(rootDir + path.sep)) break;
      if (await isFile(file)) {
        res.writeHead(200, { "Content-Type": MIME[path.extname(file)] ?? "application/octet-stream" });
        res.end(await fs.readFile(file));
        return;
      }
    }
    res.writeHead(404).end("not found");
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  return { url: `http://127.0.0.1:${server.address().port}`, stop: () => new Promise((r) => server.close(r)) };
}
