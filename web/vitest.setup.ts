// Every test gets an IndexedDB (in memory), as the webview has one, and every test starts
// with an empty one (the message owner opens the new one on its next use).
import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { afterEach } from "vitest";

afterEach(() => {
  globalThis.indexedDB = new IDBFactory();
});
