// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import Locale from "@/locales";
import { copyToClipboard, selectOrCopy } from "./clipboard";
import type { HostBridge } from "@/lib/host-bridge";

// The host bridge and the web clipboard are platform interfaces; these fakes
// stand in for the desktop host and the browser.
function installBridge(writeText: (text: string) => Promise<void>) {
  Object.defineProperty(window, "__QUORVEL__", {
    value: { clipboard: { writeText } } as unknown as HostBridge,
    configurable: true,
  });
}

function installWebClipboard(writeText: ((text: string) => Promise<void>) | undefined) {
  Object.defineProperty(navigator, "clipboard", {
    value: writeText ? { writeText } : undefined,
    configurable: true,
  });
}

function installCopyCommand(behaviour: "copies" | "refuses" | "throws") {
  const copied: string[] = [];
  document.execCommand = vi.fn((command: string) => {
    if (behaviour === "throws") throw new Error("not allowed");
    const selected = (document.activeElement as HTMLTextAreaElement | null)?.value;
    if (behaviour === "copies" && command === "copy" && selected !== undefined) copied.push(selected);
    return behaviour === "copies";
  });
  return copied;
}

function toastTexts(): string[] {
  return [...document.querySelectorAll(".toast-container")].map((el) => el.textContent ?? "");
}

async function expectToasts(expected: string[]) {
  await vi.waitFor(() => expect(toastTexts()).toEqual(expected));
}

beforeEach(() => {
  document.body.innerHTML = "";
});

afterEach(() => {
  delete (window as { __QUORVEL__?: unknown }).__QUORVEL__;
  installWebClipboard(undefined);
});

describe("copyToClipboard", () => {
  it("writes through the host bridge inside the desktop window", async () => {
    const hostWrites: string[] = [];
    const webWrite = vi.fn(async () => {});
    installBridge(async (text) => void hostWrites.push(text));
    installWebClipboard(webWrite);

    expect(await copyToClipboard("hello")).toBe(true);
    expect(hostWrites).toEqual(["hello"]);
    expect(webWrite).not.toHaveBeenCalled();
    await expectToasts([Locale.Copy.Success]);
  });

  it("uses the web clipboard outside the host", async () => {
    const webWrites: string[] = [];
    installWebClipboard(async (text) => void webWrites.push(text));
    expect(await copyToClipboard("hello")).toBe(true);
    expect(webWrites).toEqual(["hello"]);
  });

  it.each<[string, () => void, "copies" | "refuses" | "throws", boolean, () => string]>([
    ["a failing host clipboard", () => installBridge(() => Promise.reject(new Error("denied"))), "copies", true, () => Locale.Copy.Success],
    ["a missing web clipboard", () => installWebClipboard(undefined), "copies", true, () => Locale.Copy.Success],
    ["a refused web clipboard", () => installWebClipboard(() => Promise.reject(new Error("denied"))), "copies", true, () => Locale.Copy.Success],
    ["a refused copy command", () => installWebClipboard(undefined), "refuses", false, () => Locale.Copy.Failed],
    ["a throwing copy command", () => installWebClipboard(undefined), "throws", false, () => Locale.Copy.Failed],
  ])("falls back to the text area after %s", async (_case, setUp, command, ok, toast) => {
    setUp();
    const copied = installCopyCommand(command);
    expect(await copyToClipboard("fallback text")).toBe(ok);
    if (ok) expect(copied).toEqual(["fallback text"]);
    expect(document.querySelector("textarea")).toBeNull();
    await expectToasts([toast()]);
  });
});

describe("selectOrCopy", () => {
  it("copies on a plain click and leaves a text selection alone", async () => {
    const webWrites: string[] = [];
    installWebClipboard(async (text) => void webWrites.push(text));
    const element = document.createElement("p");
    element.textContent = "some message text";
    document.body.appendChild(element);

    window.getSelection()!.removeAllRanges();
    expect(selectOrCopy(element, "message")).toBe(true);

    const range = document.createRange();
    range.selectNodeContents(element);
    window.getSelection()!.addRange(range);
    expect(selectOrCopy(element, "message")).toBe(false);

    await vi.waitFor(() => expect(webWrites).toEqual(["message"]));
  });
});
