import net from "node:net";

// Connections of a run that just ended can hold a port for a little while after their
// program has gone, so a busy port is tried again for this long before giving up.
const BUSY_PORT_PATIENCE_MS = 90_000;
const RETRY_EVERY_MS = 1_000;

function tryListen(port) {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.once("error", (error) => resolve(error));
    probe.listen(port, "127.0.0.1", () => probe.close(() => resolve(undefined)));
  });
}

/** Resolves once nothing holds 127.0.0.1:port, rejects with a clear message when it stays taken. */
export async function ensurePortFree(port, what, patienceMs = BUSY_PORT_PATIENCE_MS) {
  const deadline = Date.now() + patienceMs;
  for (;;) {
    const error = await tryListen(port);
    if (!error) return;
    const busy = error.code === "EADDRINUSE";
    if (!busy || Date.now() >= deadline) {
      const reason = busy ? "is already in use" : `cannot be opened (${error.code ?? error.message})`;
      throw new Error(`port ${port} for the ${what} ${reason}; stop whatever holds it and run again`);
    }
    await new Promise((resolve) => setTimeout(resolve, RETRY_EVERY_MS));
  }
}
