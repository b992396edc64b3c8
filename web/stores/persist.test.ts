// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPersistStore, NO_MIGRATE_ERROR } from "./persist";

interface Settings {
  theme: string;
  fontSize: number;
  modelConfig: { model: string; enableInjectSystemPrompts?: boolean };
  note?: string;
}

const initial = (): Settings => ({
  theme: "auto",
  fontSize: 14,
  modelConfig: { model: "qwen-turbo", enableInjectSystemPrompts: true },
});

let keyCounter = 0;
let key: string;

function makeStore(options: { version?: number; migrate?: (s: unknown, v: number) => unknown } = {}) {
  return createPersistStore(
    initial(),
    (set) => ({
      setTheme(theme: string) {
        set({ theme });
      },
    }),
    { name: key, version: options.version ?? 3.8, migrate: options.migrate },
  );
}

function stored(): { state: Record<string, unknown>; version: number } {
  return JSON.parse(localStorage.getItem(key) ?? "null");
}

beforeEach(() => {
  key = `test-store-${++keyCounter}`;
  localStorage.clear();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("restoring a store", () => {
  const savedState = { theme: "dark", fontSize: 18, modelConfig: { model: "qwen-max" }, lastUpdateTime: 42 };

  it.each([
    {
      name: "absent: keeps the defaults",
      text: null,
      version: 3.8,
      migrate: undefined,
      expected: { theme: "auto", fontSize: 14, lastUpdateTime: 0 },
    },
    {
      name: "same version: takes the stored state",
      text: JSON.stringify({ state: savedState, version: 3.8 }),
      version: 3.8,
      migrate: undefined,
      expected: { theme: "dark", fontSize: 18, lastUpdateTime: 42 },
    },
    {
      name: "a version that is not a number: takes the stored state",
      text: JSON.stringify({ state: savedState, version: "3.7" }),
      version: 3.8,
      migrate: undefined,
      expected: { theme: "dark", fontSize: 18 },
    },
    {
      name: "older version with an identity migration: takes it unchanged",
      text: JSON.stringify({ state: savedState, version: 3.7 }),
      version: 3.8,
      migrate: (s: unknown) => s,
      expected: { theme: "dark", fontSize: 18 },
    },
    {
      name: "older version: takes what the migration returns",
      text: JSON.stringify({ state: savedState, version: 2 }),
      version: 3.8,
      migrate: (s: unknown, v: number) => ({ ...(s as object), theme: `from ${v}` }),
      expected: { theme: "from 2", fontSize: 18 },
    },
  ])("$name, and saves it back at once with the current version", ({ text, version, migrate, expected }) => {
    if (text !== null) localStorage.setItem(key, text);
    const store = makeStore({ version, migrate });
    expect(store.getState()).toMatchObject(expected);
    expect(store.persist.hasRestored()).toBe(true);
    expect(stored()).toEqual({ state: expect.objectContaining(expected), version });
  });

  it("older version without a migration: logs the error, keeps the defaults and overwrites the key", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem(key, JSON.stringify({ state: savedState, version: 0 }));
    const store = makeStore({ version: 1 });
    expect(error).toHaveBeenCalledWith(NO_MIGRATE_ERROR);
    expect(store.getState().theme).toBe("auto");
    expect(stored()).toMatchObject({ state: { theme: "auto" }, version: 1 });
  });

  it("merges only the top level: a nested record comes back whole, missing fields and all", () => {
    localStorage.setItem(key, JSON.stringify({ state: { modelConfig: { model: "qwen-plus" } }, version: 3.7 }));
    const store = makeStore({ migrate: (s) => s });
    const state = store.getState();
    expect(state.modelConfig).toEqual({ model: "qwen-plus" });
    expect("enableInjectSystemPrompts" in state.modelConfig).toBe(false);
    expect(state.fontSize).toBe(14); // absent at the top level: the default stays
  });

  it.each([
    ["corrupt JSON", "{not json"],
    ["JSON that is not an object", "[1,2]"],
    ["a state that is not an object", JSON.stringify({ state: "dark", version: 3.8 })],
  ])("%s: keeps the defaults and does not break", (_name, text) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem(key, text);
    const store = makeStore();
    expect(store.getState()).toMatchObject({ theme: "auto", fontSize: 14 });
    store.getState().setTheme("light");
    expect(stored()).toMatchObject({ state: { theme: "light" }, version: 3.8 });
  });

  it("corrupt JSON is left in place until the next change overwrites it", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem(key, "{not json");
    makeStore();
    expect(localStorage.getItem(key)).toBe("{not json");
  });

  it("a stored field named like an operation does not replace the operation", () => {
    localStorage.setItem(key, JSON.stringify({ state: { setTheme: "oops", update: 1, theme: "dark" }, version: 3.8 }));
    const store = makeStore();
    store.getState().setTheme("light");
    store.getState().update((s) => void (s.fontSize = 20));
    expect(store.getState()).toMatchObject({ theme: "light", fontSize: 20 });
  });

  it("runs the after-restore hook once, with the restored state already saved", () => {
    localStorage.setItem(key, JSON.stringify({ state: { theme: "dark" }, version: 3.8 }));
    const seen: string[] = [];
    createPersistStore(initial(), () => ({}), {
      name: key,
      version: 3.8,
      onRestored: (state) => seen.push(`${state.theme} ${stored().version}`),
    });
    expect(seen).toEqual(["dark 3.8"]);
  });

  it("a migration that throws is logged and the defaults are kept", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem(key, JSON.stringify({ state: savedState, version: 1 }));
    const store = makeStore({
      migrate: () => {
        throw new Error("bad");
      },
    });
    expect(store.getState().theme).toBe("auto");
    expect(error).toHaveBeenCalled();
  });
});

describe("changing a store", () => {
  it("writes the whole state, without operations, under its key on every change", () => {
    const store = makeStore();
    store.getState().setTheme("dark");
    const { state, version } = stored();
    expect(version).toBe(3.8);
    expect(state).toEqual({ ...initial(), theme: "dark", lastUpdateTime: 0 });
  });

  it("update(fn) works on a JSON copy: undefined fields are dropped and lastUpdateTime is set", () => {
    const store = makeStore();
    const before = store.getState().modelConfig;
    store.getState().update((s) => {
      s.note = "kept";
      s.modelConfig.enableInjectSystemPrompts = undefined;
      s.modelConfig.model = "qwen-max";
    });
    const state = store.getState();
    expect(state.modelConfig).toEqual({ model: "qwen-max" });
    expect(before.model).toBe("qwen-turbo"); // the old record was not touched
    expect(state.note).toBe("kept");
    expect(state.lastUpdateTime).toBeGreaterThan(Date.now() - 5000);

    store.setState({ note: undefined });
    expect("note" in store.getState()).toBe(true);
    store.getState().update(() => {});
    expect("note" in store.getState()).toBe(false);
    expect("note" in stored().state).toBe(false);
    expect(typeof store.getState().setTheme).toBe("function");
  });

  it("markUpdate() sets lastUpdateTime to now", () => {
    const store = makeStore();
    const before = Date.now();
    store.getState().markUpdate();
    expect(store.getState().lastUpdateTime).toBeGreaterThanOrEqual(before);
    expect(stored().state.lastUpdateTime).toBe(store.getState().lastUpdateTime);
  });
});
