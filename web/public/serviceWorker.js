// Shipped with the export but registered by no page: a pass-through worker that
// only takes control, so registering it later changes nothing a user sees.
self.addEventListener("install", () => self.skipWaiting());
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
