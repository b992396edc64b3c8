// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPersistStore } from "./persist";
import { onStorageWriteFailure, type StorageWriteFailure } from "./storage";

// Fills jsdom's real quota so that the next write of any size fails for real.
function fillStorage() {
  let size = 4_000_000;
  let n = 0;
  while (size > 16) {
    try {
      localStorage.setItem(`filler-${n++}`, "x".repeat(size));
    } catch {
      size = Math.floor(size / 2);
    }
  }
}

let keyCounter = 0;
const makeStore = () =>
  createPersistStore({ draft: "", count: 0 }, (set) => ({ setDraft: (draft: string) => set({ draft }) }), {
    name: `storage-test-${++keyCounter}`,
    version: 1,
  });

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("a full storage", () => {
  it("keeps changes in memory and reports the failure once, to the console and to a listener", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const failures: StorageWriteFailure[] = [];
    const stop = onStorageWriteFailure((failure) => failures.push(failure));

    const store = makeStore();
    const name = store.persist.name;
    fillStorage();
    store.getState().setDraft("a long text the user typed");
    store.getState().setDraft("a longer text the user typed");
    store.getState().update((s) => void (s.count = 2));

    expect(store.getState()).toMatchObject({ draft: "a longer text the user typed", count: 2 });
    expect(failures).toHaveLength(1);
    expect(failures[0].key).toBe(name);
    expect((failures[0].error as Error).name).toBe("QuotaExceededError");
    const reports = error.mock.calls.filter(([text]) => String(text).includes(`"${name}"`));
    expect(reports).toHaveLength(1);

    // Once there is room again the whole current state is saved, and a later failure is news again.
    for (const k of Object.keys(localStorage)) if (k.startsWith("filler-")) localStorage.removeItem(k);
    store.getState().setDraft("saved at last");
    expect(JSON.parse(localStorage.getItem(name)!).state).toMatchObject({ draft: "saved at last", count: 2 });
    fillStorage();
    store.getState().setDraft("x".repeat(64));
    expect(failures).toHaveLength(2);
    stop();
    localStorage.clear();
    store.getState().setDraft("healthy again");
  });

  it("tells a listener that subscribes late about a failure that is still going on", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fillStorage();
    const store = makeStore(); // its first save-back fails
    const failures: StorageWriteFailure[] = [];
    const stop = onStorageWriteFailure((failure) => failures.push(failure));
    expect(failures.map((f) => f.key)).toEqual([store.persist.name]);
    stop();
  });
});

describe("a storage that cannot be read", () => {
  it("leaves the store with its defaults and does not overwrite what is stored", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem(`storage-test-${keyCounter + 1}`, JSON.stringify({ state: { draft: "precious" }, version: 1 }));
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    const store = makeStore();
    expect(store.getState().draft).toBe("");
    vi.restoreAllMocks();
    expect(JSON.parse(localStorage.getItem(store.persist.name)!).state.draft).toBe("precious");
  });

  it("works in memory when the storage object itself is refused", () => {
    const descriptor = Object.getOwnPropertyDescriptor(window, "localStorage")!;
    Object.defineProperty(window, "localStorage", {
      configurable: true,
      get() {
        throw new DOMException("denied", "SecurityError");
      },
    });
    try {
      const store = makeStore();
      store.getState().setDraft("in memory");
      expect(store.getState().draft).toBe("in memory");
    } finally {
      Object.defineProperty(window, "localStorage", descriptor);
    }
  });
});
