import { create, type StoreApi, type UseBoundStore } from "zustand";
import { tryReadStorage, writeStorage } from "./storage";

/** What every persisted store's state carries besides its own fields. */
export interface PersistedFields {
  lastUpdateTime: number;
}

export type PersistedState<T> = T & PersistedFields;

/** The operations every persisted store gets for free. */
export interface PersistOperations<T> {
  /** Sets `lastUpdateTime` to now. */
  markUpdate(): void;
  /** Lets `fn` change a deep (JSON) copy of the state, then replaces the state with it. */
  update(fn: (state: PersistedState<T>) => void): void;
}

export type PersistStore<T, M> = PersistedState<T> & M & PersistOperations<T>;

/** What operations may set: some of the data fields. */
export type SetState<T> = (
  partial: Partial<PersistedState<T>> | ((state: PersistedState<T>) => Partial<PersistedState<T>>),
) => void;
/**
 * What operations see: the data, the built-in operations and, untyped, each other. (Typing
 * them would keep TypeScript from inferring the operations from what the maker returns.)
 */
export type GetState<T> = () => PersistedState<T> & PersistOperations<T> & { [operation: string]: any };

export interface PersistOptions<T> {
  /** The local-storage key. */
  name: string;
  version: number;
  /** Turns a state stored by another version into one this version takes. */
  migrate?: (persistedState: unknown, version: number) => unknown;
  /** Runs once after the stored state has been taken and saved back. */
  onRestored?: (state: PersistedState<T>) => void;
  /** What is written for a state; the state itself by default. */
  storedState?: (state: PersistedState<T>) => PersistedState<T>;
}

/** The stored form: the JSON text of this object is the value under the key. */
export interface StoredForm<T> {
  state: PersistedState<T>;
  version: number;
}

export interface PersistControl {
  readonly name: string;
  readonly version: number;
  hasRestored(): boolean;
  /** Writes the state again (after what `storedState` adds has changed). */
  save(): void;
}

export type PersistedStoreHook<T, M> = UseBoundStore<StoreApi<PersistStore<T, M>>> & {
  persist: PersistControl;
};

export const NO_MIGRATE_ERROR =
  "State loaded from storage couldn't be migrated since no migrate function was provided";

/** A JSON round trip: functions and undefined fields are dropped, nothing is shared. */
export function deepClone<V>(value: V): V {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as V);
}

/**
 * Makes a store whose state is restored from local storage synchronously, before anyone
 * can read it, and written back whole on every change.
 */
export function createPersistStore<T extends object, M extends object>(
  initialState: T,
  operations: (set: SetState<T>, get: GetState<T>) => M,
  options: PersistOptions<T>,
): PersistedStoreHook<T, M> {
  let restored = false;

  const useStore = create<PersistStore<T, M>>()((set, get) => {
    const own = operations(set as SetState<T>, get as GetState<T>);
    const builtIn: PersistOperations<T> = {
      markUpdate() {
        set({ lastUpdateTime: Date.now() } as Partial<PersistStore<T, M>>);
      },
      update(fn) {
        const draft = deepClone(dataOf(get())) as PersistedState<T>;
        fn(draft);
        // Replacing (not merging) is what lets `fn` drop fields; the operations are
        // put back because they are not part of the data.
        set({ ...own, ...builtIn, ...draft, lastUpdateTime: Date.now() } as PersistStore<T, M>, true);
      },
    };
    return { ...initialState, lastUpdateTime: 0, ...own, ...builtIn } as PersistStore<T, M>;
  });

  const save = () => {
    const data = dataOf(useStore.getState()) as PersistedState<T>;
    const stored: StoredForm<T> = { state: options.storedState ? options.storedState(data) : data, version: options.version };
    let text: string;
    try {
      text = JSON.stringify(stored);
    } catch (error) {
      console.error(`[Store] state of "${options.name}" cannot be saved`, error);
      return;
    }
    writeStorage(options.name, text);
  };

  const outcome = takeStoredState(options);
  if (outcome.kind !== "unreadable") {
    if (outcome.kind === "taken") {
      // Shallow on purpose: nested records such as `modelConfig` come back whole, as stored.
      useStore.setState(withoutOperations(outcome.state, useStore.getState()) as Partial<PersistStore<T, M>>);
    }
    save();
  }
  restored = true;
  useStore.subscribe(save);
  options.onRestored?.(useStore.getState());

  return Object.assign(useStore, {
    persist: {
      name: options.name,
      version: options.version,
      hasRestored: () => restored,
      save,
    },
  });
}

type StoredOutcome =
  | { kind: "absent" }
  | { kind: "unreadable" }
  | { kind: "discarded" }
  | { kind: "taken"; state: object };

function takeStoredState<T>(options: PersistOptions<T>): StoredOutcome {
  const read = tryReadStorage(options.name);
  if (!read.ok) return { kind: "unreadable" };
  const text = read.text;
  if (text === null) return { kind: "absent" };

  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch (error) {
    // Left in place: the next change overwrites it, and until then it can still be
    // looked at by whoever wants to know what went wrong.
    console.error(`[Store] "${options.name}" holds unreadable JSON; starting from the defaults`, error);
    return { kind: "unreadable" };
  }
  if (!isRecord(stored)) return discard(options.name, "is not an object");

  let state: unknown = stored.state;
  if (typeof stored.version === "number" && stored.version !== options.version) {
    if (!options.migrate) {
      console.error(NO_MIGRATE_ERROR);
      return { kind: "discarded" };
    }
    try {
      state = options.migrate(stored.state, stored.version);
    } catch (error) {
      console.error(`[Store] migrating "${options.name}" from version ${stored.version} failed`, error);
      return { kind: "discarded" };
    }
  }
  if (state === undefined) return { kind: "absent" };
  if (!isRecord(state)) return discard(options.name, "has a state that is not an object");
  return { kind: "taken", state };
}

function discard(name: string, why: string): StoredOutcome {
  console.error(`[Store] "${name}" ${why}; starting from the defaults`);
  return { kind: "discarded" };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// A stored field named like an operation must not replace the operation.
function withoutOperations(stored: object, current: object): object {
  const operations = current as Record<string, unknown>;
  return Object.fromEntries(Object.entries(stored).filter(([key]) => typeof operations[key] !== "function"));
}

function dataOf(state: object): object {
  const data: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(state)) {
    if (typeof value !== "function") data[key] = value;
  }
  return data;
}
