import { readFileSync } from "node:fs";
import path from "node:path";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppConfig } from "@/stores/config";
import { promptLibrary } from "@/stores/prompt";
import {
  PROMPT_HINT_DEBOUNCE_MS,
  PROMPT_PICK_DELAY_MS,
  PromptHints,
  wantsPromptHints,
  type Hint,
  type PickTarget,
} from "./prompt-hints";

const COMMANDS = ["new", "newm", "next", "prev", "clear", "del"];

// What the chat screen does with the hints and the input box, recorded in order.
function screen() {
  const log: string[] = [];
  const target: PickTarget = {
    runCommand: (name) => {
      if (!COMMANDS.includes(name)) return false;
      log.push(`command ${name}`);
      return true;
    },
    clearHints: () => log.push("hints cleared"),
    setInput: (text) => log.push(`input ${JSON.stringify(text)}`),
    focusInput: () => log.push("focus"),
  };
  return { log, target };
}

// Searches that record what they were asked, answering with one hint per query.
function recordingHints(disabled = false) {
  const searched: string[] = [];
  const shown: Hint[][] = [];
  const hints = new PromptHints({
    onHints: (list) => shown.push(list),
    search: (text) => {
      searched.push(text);
      return [{ title: text, content: text }];
    },
    hintsDisabled: () => disabled,
  });
  return { hints, searched, shown };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("which texts ask for prompt hints", () => {
  it.each([
    ["/", false, true],
    ["/linux", false, true],
    ["/" + "a".repeat(28), false, true],
    ["/" + "a".repeat(29), false, false],
    ["/abc" + " ".repeat(40), false, true],
    [" /linux", false, false],
    ["linux", false, false],
    [":new", false, false],
    ["/linux", true, false],
  ])("%j with hints disabled %s: %s", (text, disabled, expected) => {
    expect(wantsPromptHints(text, disabled)).toBe(expected);
  });
});

describe("searching while typing", () => {
  const type = (hints: PromptHints, texts: string[], gapMs: number) => {
    for (const text of texts) {
      hints.inputChanged(text);
      vi.advanceTimersByTime(gapMs);
    }
  };

  it("searches at the first change of a burst and again 100 ms after its last", () => {
    const { hints, searched } = recordingHints();
    type(hints, ["/l", "/li", "/lin", "/linu", "/linux"], 20);
    expect(searched).toEqual(["l"]);
    vi.advanceTimersByTime(PROMPT_HINT_DEBOUNCE_MS - 20 - 1);
    expect(searched).toEqual(["l"]);
    vi.advanceTimersByTime(1);
    expect(searched).toEqual(["l", "linux"]);
  });

  it("searches once for a lone change, and starts afresh after a pause", () => {
    const { hints, searched } = recordingHints();
    type(hints, ["/"], 500);
    type(hints, ["/s", "/sq"], 10);
    vi.advanceTimersByTime(500);
    expect(searched).toEqual(["", "s", "sq"]);
  });

  it("starts no new search for a long slash text, but lets the waiting one finish", () => {
    const { hints, searched } = recordingHints();
    const long = "/" + "a".repeat(29);
    type(hints, ["/a", long.slice(0, 29), long], 10);
    vi.advanceTimersByTime(500);
    expect(searched).toEqual(["a", long.slice(1, 29)]);
    expect(hints.inputChanged(long + "b")).toBe(false);
    vi.advanceTimersByTime(500);
    expect(searched).toHaveLength(2);
  });

  it.each([
    ["is cleared", ""],
    ["turns into a command", ":n"],
    ["loses its slash", "linux"],
  ])("drops a waiting search when the text %s", (_case, text) => {
    const { hints, searched } = recordingHints();
    type(hints, ["/l", "/li"], 10);
    expect(hints.inputChanged(text)).toBe(false);
    vi.advanceTimersByTime(500);
    expect(searched).toEqual(["l"]);
  });

  it("does not search while the setting turns hints off", () => {
    const { hints, searched } = recordingHints(true);
    type(hints, ["/", "/li"], 10);
    vi.advanceTimersByTime(500);
    expect(searched).toEqual([]);
  });

  it("follows the disablePromptHint setting by default", () => {
    const shown: Hint[][] = [];
    const hints = new PromptHints({ onHints: (list) => shown.push(list), search: () => [] });
    useAppConfig.getState().update((config) => {
      config.disablePromptHint = true;
    });
    expect(hints.inputChanged("/")).toBe(false);
    useAppConfig.getState().update((config) => {
      config.disablePromptHint = false;
    });
    expect(hints.inputChanged("/")).toBe(true);
    expect(shown).toEqual([[]]);
  });
});

describe("picking a hint", () => {
  it.each([
    ["a command", { title: "新建聊天", content: ":new" }, ["hints cleared", "command new", 'input ""', "focus"]],
    ["a command named without the colon", { title: "x", content: "clear" }, ["hints cleared", "command clear", 'input ""', "focus"]],
    ["a prompt", { title: "充当 Linux 终端", content: "我希望你充当终端" }, ["hints cleared", 'input "我希望你充当终端"', "focus"]],
    ["a text with two colons", { title: "x", content: "::new" }, ["hints cleared", 'input "::new"', "focus"]],
    ["a longer text than a command", { title: "x", content: ":news" }, ["hints cleared", 'input ":news"', "focus"]],
  ])("acts 30 ms later on %s", (_case, hint, expected) => {
    const { hints } = recordingHints();
    const { log, target } = screen();
    hints.pick(hint, target);
    vi.advanceTimersByTime(PROMPT_PICK_DELAY_MS - 1);
    expect(log).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(log).toEqual(expected);
  });

  it("keeps a search still waiting from bringing the list back", () => {
    const { hints, searched } = recordingHints();
    const { log, target } = screen();
    hints.inputChanged("/l");
    hints.inputChanged("/li");
    hints.pick({ title: "x", content: "prompt" }, target);
    vi.advanceTimersByTime(500);
    expect(searched).toEqual(["l"]);
    expect(log).toContain('input "prompt"');
  });

  it("does nothing once the input has gone away", () => {
    const { hints, searched } = recordingHints();
    const { log, target } = screen();
    hints.inputChanged("/l");
    hints.inputChanged("/li");
    hints.pick({ title: "x", content: ":new" }, target);
    hints.dispose();
    vi.advanceTimersByTime(500);
    expect(log).toEqual([]);
    expect(searched).toEqual(["l"]);
  });
});

describe("with the prompt library", () => {
  beforeAll(async () => {
    const file = JSON.parse(readFileSync(path.resolve(__dirname, "../public/prompts.json"), "utf8"));
    await promptLibrary.load(async () => file);
  });

  const hintsFor = (text: string) => {
    let shown: Hint[] = [];
    new PromptHints({ onHints: (list) => (shown = list) }).inputChanged(text);
    return shown;
  };

  it('lists all 121 prompts for "/"', () => {
    expect(hintsFor("/")).toHaveLength(121);
  });

  it('finds "充当 Linux 终端" first for "/linux"', () => {
    expect(hintsFor("/linux")[0]).toMatchObject({ title: "充当 Linux 终端" });
  });
});

describe("before the prompt library has loaded", () => {
  it.each([
    ["shows the hints of a '/' typed earlier once it has", "/", 1],
    ["leaves them alone when the text has moved on", "hello", 0],
  ])("%s", async (_name, later, searchesAfterLoad) => {
    vi.useRealTimers();
    let library: string[] = [];
    let loaded!: () => void;
    const shown: Hint[][] = [];
    const hints = new PromptHints({
      onHints: (list) => shown.push(list),
      search: () => library.map((title) => ({ title, content: title })),
      libraryLoaded: new Promise<void>((resolve) => (loaded = resolve)),
    });
    hints.inputChanged("/");
    hints.inputChanged(later);
    expect(shown).toEqual([[]]);
    library = ["充当 Linux 终端"];
    loaded();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shown.slice(1)).toHaveLength(searchesAfterLoad);
    if (searchesAfterLoad) expect(shown.at(-1)).toEqual([{ title: "充当 Linux 终端", content: "充当 Linux 终端" }]);
    hints.dispose();
  });
});
