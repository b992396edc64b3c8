// Drives the host bridge when the test clicks "Run bridge checks" and reports every
// outcome through the clipboard, which the test reads back.
const report = (value) => window.__QUORVEL__.clipboard.writeText(JSON.stringify(value));

const outcome = (promise) =>
  promise.then(
    (value) => ({ ok: true, value: value === undefined ? null : value }),
    (error) => ({ ok: false, error: error instanceof Error ? error.message : String(error) }),
  );

// Tells the test the page and the bridge are up.
window.addEventListener("load", () => report({ ready: true, location: location.href }));

let clicks = 0;
for (const link of document.querySelectorAll("a[target=_blank]")) {
  link.addEventListener("click", () => {
    clicks += 1;
    // Still on this page after the click: the link did not navigate the window.
    setTimeout(() => report({ links: clicks, location: location.href }), 300);
  });
}

document.getElementById("run").addEventListener("click", async () => {
  const bridge = window.__QUORVEL__;
  const status = document.getElementById("status");
  status.textContent = "running";
  const results = { present: typeof bridge === "object" };
  // A local service on one of a few agreed ports: the page's origin must be allowed to call
  // it (secure, CORS-enabled scheme) and must present itself as quorvel://localhost.
  results.service = { ok: false, error: "no service answered" };
  for (let port = 47311; port <= 47320 && !results.service.ok; port += 1) {
    const answer = await outcome(
      fetch(`http://127.0.0.1:${port}/echo-origin`, {
        method: "POST",
        body: "{}",
        headers: { "Content-Type": "application/json" },
      }).then((response) => (response.ok ? response.text() : Promise.reject(new Error(`status ${response.status}`)))),
    );
    if (answer.ok && answer.value.startsWith("origin=")) results.service = answer;
  }
  results.version = await outcome(bridge.app.getVersion());
  results.clipboard = await outcome(bridge.clipboard.writeText("first clipboard text"));
  results.textPath = await outcome(
    bridge.dialog.save({
      defaultPath: "report.txt",
      filters: [
        { name: "txt files", extensions: ["txt"] },
        { name: "All Files", extensions: ["*"] },
      ],
    }),
  );
  results.writeText = await outcome(bridge.fs.writeTextFile(results.textPath.value, "hello from the fixture\n"));
  results.writeTextAgain = await outcome(bridge.fs.writeTextFile(results.textPath.value, "overwritten"));
  results.writeElsewhere = await outcome(bridge.fs.writeTextFile("/tmp/quorvel-not-granted.txt", "x"));
  results.binaryPath = await outcome(
    bridge.dialog.save({
      defaultPath: "picture.png",
      filters: [
        { name: "PNG Files", extensions: ["png"] },
        { name: "All Files", extensions: ["*"] },
      ],
    }),
  );
  results.writeBinary = await outcome(
    bridge.fs.writeBinaryFile(results.binaryPath.value, new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 1, 255])),
  );
  results.execute = await outcome(bridge.shell.execute("sh", ["-c", "id"]));
  results.http = await outcome(bridge.http.fetch("https://example.com"));
  results.setTitle = await outcome(bridge.window.setTitle("changed"));
  results.badFlags = await outcome(bridge.window.saveState(64));
  results.openFile = await outcome(bridge.shell.open("file:///etc/passwd"));
  // The update check is a host event; this build has no public key, so it must say so.
  results.update = await new Promise((resolve) => {
    bridge.event.listen("quorvel://update-status", (event) => resolve(event.payload));
    bridge.event.emit("quorvel://update");
    setTimeout(() => resolve("no update status"), 10000);
  });
  // The host's message handler lives in another script world, out of the page's reach.
  results.handlerHidden = !(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvel);
  results.frame = await new Promise((resolve) => {
    window.addEventListener("message", (event) => event.data && event.data.frame && resolve(event.data.frame));
    document.getElementById("frame").src = "/frame.html";
    setTimeout(() => resolve("frame never reported"), 10000);
  });
  status.textContent = "done";
  await report(results);
});
