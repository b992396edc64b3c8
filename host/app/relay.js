// Runs in an isolated script world of the main frame: the only code that can reach the
// host's message handler. Pages ask through DOM events; the host answers the promise.
(() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvel;
  if (!handler) return;
  const respond = (message) =>
    document.dispatchEvent(new CustomEvent("quorvel-bridge-response", { detail: JSON.stringify(message) }));
  document.addEventListener("quorvel-bridge-request", (event) => {
    if (typeof event.detail !== "string") return;
    let id;
    try {
      id = JSON.parse(event.detail).id;
    } catch {
      return;
    }
    handler.postMessage(event.detail).then(
      (value) => respond({ id, ok: true, value: JSON.parse(value) }),
      (error) => respond({ id, ok: false, error: String((error && error.message) || error) }),
    );
  });
})();
