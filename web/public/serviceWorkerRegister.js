// Registers /serviceWorker.js. No page loads this script.
if ("serviceWorker" in navigator) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("/serviceWorker.js").catch((error) => {
      console.error("[ServiceWorker] registration failed", error);
    });
  });
}
