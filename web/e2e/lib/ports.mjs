import net from "node:net";

/** Resolves when nothing listens on 127.0.0.1:port, rejects with a clear message otherwise. */
export function ensurePortFree(port, what) {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", (error) => {
      const reason = error.code === "EADDRINUSE" ? "is already in use" : `cannot be opened (${error.code ?? error.message})`;
      reject(new Error(`port ${port} for the ${what} ${reason}; stop whatever holds it and run again`));
    });
    probe.listen(port, "127.0.0.1", () => probe.close(() => resolve()));
  });
}
