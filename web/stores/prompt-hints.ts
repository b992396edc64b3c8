"use client";

// The prompt hints of the chat input: typing "/" at its start searches the prompt
// library, and picking a hint runs a chat command or puts the prompt into the input.
// The chat screen owns the hint list and the input box; it calls `inputChanged` on every
// change of the text and `pick` when a hint is chosen (click, or Enter on the selected one).
import { useEffect, useRef } from "react";
import { useAppConfig } from "@/stores/config";
import { promptLibrary, usePromptStore } from "@/stores/prompt";

/** Searches run at the first change of a burst of typing and again this long after its last. */
export const PROMPT_HINT_DEBOUNCE_MS = 100;
/** Only texts shorter than this (after trimming) start a search. */
export const PROMPT_HINT_MAX_LENGTH = 30;
/** A pick takes effect this long after the click or key press. */
export const PROMPT_PICK_DELAY_MS = 30;

/** A hint as the list shows it: a prompt, or a command whose content is ":" + its name. */
export interface Hint {
  title: string;
  content: string;
}

/** True when the input text asks for prompt hints. */
export function wantsPromptHints(text: string, disabled: boolean): boolean {
  return !disabled && text.startsWith("/") && text.trim().length < PROMPT_HINT_MAX_LENGTH;
}

export interface PromptHintOptions {
  /** Receives the results of each search. */
  onHints: (hints: Hint[]) => void;
  /** The prompt library's search; the prompt store by default. */
  search?: (text: string) => Hint[];
  /** The `disablePromptHint` setting of this moment by default. */
  hintsDisabled?: () => boolean;
  /**
   * Settles when the library has its built-in prompts (the prompt store's by default): a
   * "/" typed before that is searched again then.
   */
  libraryLoaded?: Promise<unknown>;
}

/** What a pick acts on: the chat screen's commands, hint list and input box. */
export interface PickTarget {
  /** Runs the chat command of that name; false when there is none (the text is then a prompt). */
  runCommand: (name: string) => boolean;
  clearHints: () => void;
  setInput: (text: string) => void;
  focusInput: () => void;
}

type Timer = ReturnType<typeof setTimeout>;

export class PromptHints {
  private readonly options: PromptHintOptions;
  private burstTimer: Timer | undefined;
  private pendingText: string | undefined;
  private pickTimer: Timer | undefined;
  /** The text of the last search while the input still asks for hints. */
  private lastQuery: string | undefined;
  private disposed = false;

  constructor(options: PromptHintOptions) {
    this.options = options;
    void (options.libraryLoaded ?? promptLibrary.loaded).then(() => {
      if (!this.disposed && this.lastQuery !== undefined) this.runSearch(this.lastQuery);
    });
  }

  /**
   * Call on every change of the input text. Returns true when the text asks for prompt
   * hints; any other text drops a search still waiting, so that it cannot bring back a
   * list the screen has just replaced or cleared. A long "/" text starts no new search.
   */
  inputChanged(text: string): boolean {
    const disabled = this.options.hintsDisabled?.() ?? useAppConfig.getState().disablePromptHint;
    if (wantsPromptHints(text, disabled)) {
      this.schedule(text.slice(1));
      return true;
    }
    if (!(text.startsWith("/") && !disabled)) this.cancelSearch();
    this.lastQuery = undefined;
    return false;
  }

  /** Picks a hint after a short delay: a command runs and clears the input, a prompt replaces it. */
  pick(hint: Hint, target: PickTarget): void {
    this.cancelSearch();
    this.lastQuery = undefined;
    clearTimeout(this.pickTimer);
    this.pickTimer = setTimeout(() => {
      this.pickTimer = undefined;
      target.clearHints();
      const name = hint.content.startsWith(":") ? hint.content.slice(1) : hint.content;
      if (target.runCommand(name)) target.setInput("");
      else target.setInput(hint.content);
      target.focusInput();
    }, PROMPT_PICK_DELAY_MS);
  }

  /** Drops everything still waiting; for when the input goes away. */
  dispose(): void {
    this.disposed = true;
    this.cancelSearch();
    clearTimeout(this.pickTimer);
    this.pickTimer = undefined;
  }

  // Both edges: the first change of a burst searches at once, and the last one again
  // once the typing has paused (unless the first was also the last).
  private schedule(text: string) {
    if (this.burstTimer === undefined) {
      this.pendingText = undefined;
      this.runSearch(text);
    } else {
      this.pendingText = text;
      clearTimeout(this.burstTimer);
    }
    this.burstTimer = setTimeout(() => {
      this.burstTimer = undefined;
      const pending = this.pendingText;
      this.pendingText = undefined;
      if (pending !== undefined) this.runSearch(pending);
    }, PROMPT_HINT_DEBOUNCE_MS);
  }

  private cancelSearch() {
    clearTimeout(this.burstTimer);
    this.burstTimer = undefined;
    this.pendingText = undefined;
  }

  private runSearch(text: string) {
    this.lastQuery = text;
    const search = this.options.search ?? ((query: string) => usePromptStore.getState().search(query));
    this.options.onHints(search(text));
  }
}

/**
 * The prompt hints of one chat input, for as long as the input is mounted. `onHints` may
 * change from render to render; the latest one receives the results.
 */
export function usePromptHints(onHints: (hints: Hint[]) => void, options: Omit<PromptHintOptions, "onHints"> = {}): PromptHints {
  const latest = useRef(onHints);
  latest.current = onHints;
  const controller = useRef<PromptHints | undefined>(undefined);
  controller.current ??= new PromptHints({ ...options, onHints: (hints) => latest.current(hints) });
  useEffect(() => {
    const hints = controller.current;
    return () => hints?.dispose();
  }, []);
  return controller.current;
}
