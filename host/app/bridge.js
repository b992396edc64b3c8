// The host bridge as the page sees it: window.__QUORVEL__. Every call returns a promise
// that rejects with an Error on failure. Calls travel as DOM events to a relay that runs
// in an isolated script world of the main frame only.
(() => {
  if (window.__QUORVEL__) return;
  const REQUEST = "quorvel-bridge-request";
  const RESPONSE = "quorvel-bridge-response";
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  document.addEventListener(RESPONSE, (event) => {
    let message;
    try {
      message = JSON.parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.ok) call.resolve(message.value);
    else call.reject(new Error(message.error));
  });

  const call = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      if (window.top !== window) {
        reject(new Error("the host bridge answers only the main frame"));
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent(REQUEST, { detail: JSON.stringify({ id, cmd, args }) }));
    });

  const toBase64 = (contents) => {
    const bytes =
      contents instanceof Uint8Array
        ? contents
        : contents instanceof ArrayBuffer
          ? new Uint8Array(contents)
          : Uint8Array.from(contents);
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  };

  const refused = (group) => (name) => () => call(`${group}.${name}`);

  const api = {
    app: {
      getName: () => call("app.getName"),
      getVersion: () => call("app.getVersion"),
    },
    clipboard: {
      writeText: (text) => call("clipboard.writeText", { text: String(text) }),
    },
    dialog: {
      save: (options = {}) =>
        call("dialog.save", { defaultPath: options.defaultPath ?? "", filters: options.filters ?? [] }),
    },
    fs: {
      writeTextFile: (path, contents) => call("fs.writeTextFile", { path, contents: String(contents) }),
      writeBinaryFile: (path, contents) =>
        Promise.resolve()
          .then(() => toBase64(contents))
          .then((encoded) => call("fs.writeBinaryFile", { path, contents: encoded })),
    },
    shell: {
      open: (url) => call("shell.open", { url: String(url) }),
      execute: refused("shell")("execute"),
      sidecar: refused("shell")("sidecar"),
    },
    window: {
      saveState: (flags) => call("window.saveState", { flags }),
      setTitle: refused("window")("setTitle"),
      setSize: refused("window")("setSize"),
      close: refused("window")("close"),
    },
    http: { fetch: refused("http")("fetch") },
    os: { platform: refused("os")("platform") },
    path: { appDataDir: refused("path")("appDataDir") },
    event: {
      emit: (event, payload = null) => call("event.emit", { event: String(event), payload }),
      listen: (event, handler) => {
        if (!listeners.has(event)) listeners.set(event, new Set());
        listeners.get(event).add(handler);
        return Promise.resolve(() => listeners.get(event)?.delete(handler));
      },
    },
    __dispatch: (event, payload) => {
      for (const handler of listeners.get(event) ?? []) {
        try {
          handler({ event, payload });
        } catch (error) {
          console.error("[Bridge] listener failed", error);
        }
      }
    },
  };
  Object.defineProperty(window, "__QUORVEL__", { value: Object.freeze(api), enumerable: false });
})();
