// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import Locale from "@/locales";
import { downloadAs, MAX_DATA_URL_LENGTH } from "./download";
import type { HostBridge, SaveDialogFilter } from "@/lib/host-bridge";

interface FakeHost {
  dialogs: { defaultPath?: string; filters?: SaveDialogFilter[] }[];
  writes: [string, string][];
}

// A stand-in for the desktop host's save dialog and file writes.
function installBridge(chosenPath: string | null | Error, writeFails = false): FakeHost {
  const host: FakeHost = { dialogs: [], writes: [] };
  const bridge = {
    dialog: {
      save: async (options: FakeHost["dialogs"][number]) => {
        host.dialogs.push(options);
        if (chosenPath instanceof Error) throw chosenPath;
        return chosenPath;
      },
    },
    fs: {
      writeTextFile: async (path: string, contents: string) => {
        if (writeFails) throw new Error("disk full");
        host.writes.push([path, contents]);
      },
    },
  };
  Object.defineProperty(window, "__QUORVEL__", { value: bridge as unknown as HostBridge, configurable: true });
  return host;
}

function toastTexts(): string[] {
  return [...document.querySelectorAll(".toast-container")].map((el) => el.textContent ?? "");
}

beforeEach(() => {
  document.body.innerHTML = "";
});

afterEach(() => {
  delete (window as { __QUORVEL__?: unknown }).__QUORVEL__;
  vi.restoreAllMocks();
});

describe("downloadAs inside the desktop window", () => {
  it("offers the save dialog and writes the text to the chosen path", async () => {
    const host = installBridge("/home/me/chat.md");
    await downloadAs("# topic", "chat.md");
    expect(host.dialogs).toEqual([
      {
        defaultPath: "chat.md",
        filters: [
          { name: "md files", extensions: ["md"] },
          { name: "All Files", extensions: ["*"] },
        ],
      },
    ]);
    expect(host.writes).toEqual([["/home/me/chat.md", "# topic"]]);
    await vi.waitFor(() => expect(toastTexts()).toEqual([Locale.Download.Success]));
  });

  it.each([
    ["the dialog is cancelled", null, false],
    ["the dialog fails", new Error("no dialog"), false],
    ["the write fails", "/read-only/chat.md", true],
  ])("reports a failed download when %s", async (_case, chosen, writeFails) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const host = installBridge(chosen as string | null | Error, writeFails);
    await downloadAs("# topic", "chat.md");
    expect(host.writes).toEqual([]);
    await vi.waitFor(() => expect(toastTexts()).toEqual([Locale.Download.Failed]));
    // A cancel is the user's choice; only real failures are logged.
    expect(logged).toHaveBeenCalledTimes(chosen === null ? 0 : 1);
  });
});

describe("downloadAs in a browser", () => {
  function captureClicks() {
    const clicks: { href: string; download: string; attached: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ href: this.href, download: this.download, attached: this.isConnected });
    });
    return clicks;
  }

  it("clicks a hidden link to a data URL named after the file, then removes it", async () => {
    const clicks = captureClicks();
    await downloadAs("a b&c\n中文", "notes.json");
    expect(clicks).toEqual([
      { href: "data:text/plain;charset=utf-8," + encodeURIComponent("a b&c\n中文"), download: "notes.json", attached: true },
    ]);
    expect(document.querySelector("a")).toBeNull();
  });

  it("uses an object URL when the data URL would be too long to follow", async () => {
    const clicks = captureClicks();
    URL.createObjectURL = vi.fn(() => "blob:quorvel/1");
    URL.revokeObjectURL = vi.fn();
    await downloadAs("x".repeat(MAX_DATA_URL_LENGTH), "long.md");
    expect(clicks).toEqual([{ href: "blob:quorvel/1", download: "long.md", attached: true }]);
  });
});
