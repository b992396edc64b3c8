import { nanoid } from "nanoid";
import { QUERY_CACHE_KEY } from "@/clients/cache-persistence";
import { deepClone } from "./persist";

/** The local-storage keys of the persisted stores. */
export enum StoreKey {
  Chat = "chat-store",
  Access = "access-control",
  Config = "app-config",
  Mask = "assistant-store",
  Prompt = "prompt-store",
  Update = "chat-update",
  /** Reserved: no store uses it, and nothing else may take it. */
  Sync = "sync",
}

/** Local-storage keys that hold something other than a persisted store. */
export const LocalKey = {
  /** "cn" or "en"; nothing in the interface writes it. */
  Lang: "lang",
  /** The theme provider's choice: "light", "dark" or "system". */
  Theme: "theme",
  /** The last text the user sent. */
  LastInput: "last-input",
  /** Followed by a session id: that session's unsent draft. */
  UnfinishedInputPrefix: "unfinished-input-",
  QueryCache: QUERY_CACHE_KEY,
  /** The painting client's settings. */
  WebuiHostUrl: "webui-host-url",
  WebuiSavedModel: "webui-saved-model",
  WebuiSavedSampler: "webui-saved-sampler",
  Upscaler: "upscaler1",
  HistoryImagesCount: "historyImagesCount",
  /** "true" or "false"; read and written, changes nothing. */
  DeveloperMode: "developerMode",
  /** The avatar emoji picker's recently chosen emoji. */
  EmojiSuggested: "epr_suggested",
  /** The image editor's settings. */
  ImageEditor: "ZUSTAND_STATE",
} as const;

export function unfinishedInputKey(sessionId: string): string {
  return `${LocalKey.UnfinishedInputPrefix}${sessionId}`;
}

/** The version each store writes; a stored state of another version goes through its migration. */
export const StoreVersion = {
  [StoreKey.Chat]: 3.1,
  [StoreKey.Access]: 2,
  [StoreKey.Config]: 3.8,
  [StoreKey.Mask]: 3.1,
  [StoreKey.Prompt]: 3,
  [StoreKey.Update]: 1,
} as const;

/** Older chat and agent-map states are taken as they are, as a copy that shares nothing. */
export function migrateByCopy(persistedState: unknown): unknown {
  return deepClone(persistedState);
}

/** Older access and config states are taken as they are. */
export function migrateUnchanged(persistedState: unknown): unknown {
  return persistedState;
}

/**
 * Prompt ids before version 3 could repeat, so every stored prompt gets a fresh one; the
 * map keys stay as they were.
 */
export function migratePromptStore(persistedState: unknown, version: number): unknown {
  const state = deepClone(persistedState) as { prompts?: Record<string, { id?: string }> } | undefined;
  if (version < 3 && state && typeof state.prompts === "object" && state.prompts !== null) {
    for (const prompt of Object.values(state.prompts)) {
      if (typeof prompt === "object" && prompt !== null) prompt.id = nanoid();
    }
  }
  return state;
}
