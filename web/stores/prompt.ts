// The prompt library: the built-in prompts of "prompts.json" and the user's own prompts
// kept under "prompt-store". Typing "/" in the chat input searches it (lib/prompt-hints.ts).
import { readJson } from "@/clients/resource";
import { nanoid } from "nanoid";
import { BitapSearch, type SearchField } from "@/lib/search/bitap";
import { createPersistStore, type PersistedState } from "./persist";
import { migratePromptStore, StoreKey, StoreVersion } from "./keys";

export interface Prompt {
  id: string;
  title: string;
  /** What goes into the chat input. */
  content: string;
  /** Milliseconds since the epoch; for built-in prompts the time they were loaded. */
  createdAt: number;
  isUser: boolean;
}

export interface PromptState {
  counter: number;
  /** The user's own prompts by id. Built-in prompts are never stored. */
  prompts: Record<string, Prompt>;
}

export interface PromptOperations {
  /** Empty text: every prompt, the user's newest first; otherwise the matches, the user's first. */
  search(text: string): Prompt[];
}

/** The data file beside the pages; resolved against the site root, see `promptsFileUrl`. */
export const PROMPTS_FILE = "./prompts.json";

const TITLE_FIELD: readonly SearchField<Prompt>[] = [{ name: "title", get: (prompt) => prompt.title }];

/**
 * The "cn" entries of the data file as prompt records, in file order. Entries that are not
 * a [title, text] pair of non-empty texts are skipped; a file without a "cn" list gives none.
 */
export function builtinPromptsFrom(data: unknown, now: number = Date.now()): Prompt[] {
  const list = typeof data === "object" && data !== null ? (data as { cn?: unknown }).cn : undefined;
  if (!Array.isArray(list)) return [];
  const prompts: Prompt[] = [];
  for (const entry of list) {
    if (!Array.isArray(entry)) continue;
    const [title, content] = entry;
    if (typeof title !== "string" || typeof content !== "string" || title === "" || content === "") continue;
    prompts.push({ id: nanoid(), title, content, createdAt: now, isUser: false });
  }
  return prompts;
}

/** The stored user prompts that are usable records, newest first. */
export function userPromptsFrom(stored: unknown): Prompt[] {
  if (typeof stored !== "object" || stored === null) return [];
  return Object.values(stored as Record<string, unknown>)
    .filter(
      (prompt): prompt is Prompt =>
        typeof prompt === "object" &&
        prompt !== null &&
        typeof (prompt as Prompt).title === "string" &&
        typeof (prompt as Prompt).content === "string",
    )
    .map((prompt) => ({ ...prompt, createdAt: Number(prompt.createdAt) || 0, isUser: true }))
    .sort((a, b) => b.createdAt - a.createdAt);
}

/** The prompts a page holds in memory, with their two title indexes. */
export class PromptLibrary {
  private user: Prompt[] = [];
  private builtin: Prompt[] = [];
  private userIndex: BitapSearch<Prompt> | undefined;
  private builtinIndex: BitapSearch<Prompt> | undefined;
  private loading: Promise<void> | undefined;
  private markLoaded!: () => void;
  /** Settles once the built-in prompts have been read (or could not be). */
  readonly loaded: Promise<void> = new Promise((resolve) => (this.markLoaded = resolve));

  /** Takes the stored user prompts; their index is built the first time only. */
  setUserPrompts(stored: unknown): void {
    if (this.userIndex) return;
    this.user = userPromptsFrom(stored);
    this.userIndex = new BitapSearch(this.user, TITLE_FIELD);
  }

  /**
   * Reads the built-in prompts once per run; later calls wait for the first. A file that
   * cannot be fetched or read leaves the built-in list empty, and nothing is shown.
   */
  load(readFile: () => Promise<unknown>): Promise<void> {
    this.loading ??= (async () => {
      let data: unknown;
      try {
        data = await readFile();
      } catch (error) {
        console.warn(`[Prompt] the prompt library could not be loaded: ${error instanceof Error ? error.message : String(error)}`);
        return;
      }
      this.builtin = builtinPromptsFrom(data);
      this.builtinIndex = new BitapSearch(this.builtin, TITLE_FIELD);
    })().finally(() => this.markLoaded());
    return this.loading;
  }

  search(text: string): Prompt[] {
    if (text.trim() === "") return [...this.user, ...this.builtin];
    const matches = (index: BitapSearch<Prompt> | undefined) =>
      index ? index.search(text, Number.POSITIVE_INFINITY).map((hit) => hit.item) : [];
    return [...matches(this.userIndex), ...matches(this.builtinIndex)];
  }
}

/**
 * Where the data file is for a page at `pageHref`. The pages ask for "./prompts.json"
 * from "/chat", which is the root file; resolving against the root instead keeps that
 * true when the library first loads on a deeper page (such as "/chat/new-chat").
 */
export function promptsFileUrl(pageHref: string): string {
  return new URL(PROMPTS_FILE, new URL("/", pageHref)).href;
}

/** Fetches and parses the data file; a failed request or unreadable JSON rejects. */
export async function fetchPromptsFile(pageHref: string): Promise<unknown> {
  return readJson(promptsFileUrl(pageHref));
}

/** The library of this page. */
export const promptLibrary = new PromptLibrary();

function startLoading(state: PersistedState<PromptState>) {
  promptLibrary.setUserPrompts(state.prompts);
  // The static export renders pages without a window; the page itself loads the file.
  if (typeof window !== "undefined") void promptLibrary.load(() => fetchPromptsFile(window.location.href));
}

/** The prompt library's stored state ("prompt-store"); loading starts once it has been read back. */
export const usePromptStore = createPersistStore<PromptState, PromptOperations>(
  { counter: 0, prompts: {} },
  () => ({
    search: (text: string) => promptLibrary.search(text),
  }),
  {
    name: StoreKey.Prompt,
    version: StoreVersion[StoreKey.Prompt],
    migrate: migratePromptStore,
    onRestored: startLoading,
  },
);
