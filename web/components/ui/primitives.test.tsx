// @vitest-environment jsdom
import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import Locale from "@/locales";
import { showConfirm, showPrompt } from "./dialogs";
import { showModal } from "./modal";
import { ProgressBar } from "./progress-bar";
import { TOAST_HIDE_MS, showToast } from "./toast";
import { mountDetached } from "./mount";
import { Avatar, emojiOfCode } from "./avatar";

beforeAll(() => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
});

afterEach(async () => {
  vi.useRealTimers();
  await act(async () => {
    document.body.innerHTML = "";
  });
});

/** Runs `fn` and lets React commit what it scheduled. */
async function flush(fn: () => unknown): Promise<void> {
  await act(async () => {
    fn();
  });
}

/** Opens a dialog and tracks whether (and with what) its promise settled. */
async function openDialog<T>(open: () => Promise<T>) {
  const state: { value?: T; done: boolean } = { done: false };
  await flush(() => open().then((value) => Object.assign(state, { value, done: true })));
  return state;
}

describe("showToast", () => {
  it("shows the text, starts hiding after the delay and is removed 300 ms later", async () => {
    vi.useFakeTimers();
    await flush(() => showToast("saved", undefined, 1000));
    const container = screen.getByText("saved").closest(".toast-container")!;
    expect(container.classList.contains("toast-hiding")).toBe(false);

    await flush(() => vi.advanceTimersByTime(999));
    expect(container.classList.contains("toast-hiding")).toBe(false);
    await flush(() => vi.advanceTimersByTime(1));
    expect(container.classList.contains("toast-hiding")).toBe(true);
    expect(screen.queryByText("saved")).not.toBeNull();

    await flush(() => vi.advanceTimersByTime(TOAST_HIDE_MS));
    expect(screen.queryByText("saved")).toBeNull();
  });

  it("runs its action once and closes when the action is clicked", async () => {
    vi.useFakeTimers();
    const onClick = vi.fn();
    await flush(() => showToast("deleted", { text: "undo", onClick }, 5000));
    fireEvent.click(screen.getByRole("button", { name: "undo" }));
    await flush(() => vi.advanceTimersByTime(TOAST_HIDE_MS));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(screen.queryByText("deleted")).toBeNull();
    // The delay running out later does nothing more.
    await flush(() => vi.advanceTimersByTime(5000));
    expect(onClick).toHaveBeenCalledTimes(1);
  });
});

describe("showConfirm", () => {
  it.each([
    ["confirm", () => Locale.UI.Confirm, true],
    ["cancel", () => Locale.UI.Cancel, false],
  ])("the %s button gives its answer and the dialog goes away", async (_name, label, answer) => {
    const result = await openDialog(() => showConfirm("delete it?"));
    expect(screen.getByRole("dialog")).toBeTruthy();
    await flush(() => fireEvent.click(screen.getByRole("button", { name: label() })));
    await flush(() => Promise.resolve());
    expect(result).toEqual({ value: answer, done: true });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("focuses the confirm button", async () => {
    await flush(() => showConfirm("delete it?"));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: Locale.UI.Confirm }));
  });

  it("gives no answer when closed with Escape, so the action stays undone", async () => {
    const result = await openDialog(() => showConfirm("delete it?"));
    await flush(() => fireEvent.keyDown(document.activeElement!, { key: "Escape" }));
    await flush(() => Promise.resolve());
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(result.done).toBe(false);
  });
});

describe("showPrompt", () => {
  it("resolves with the edited text on confirm", async () => {
    const result = await openDialog(() => showPrompt("Edit", "old text", 10));
    const box = screen.getByRole("textbox") as HTMLTextAreaElement;
    expect(box.value).toBe("old text");
    expect(box.rows).toBe(10);
    await flush(() => fireEvent.change(box, { target: { value: "new text" } }));
    await flush(() => fireEvent.click(screen.getByRole("button", { name: Locale.UI.Confirm })));
    await flush(() => Promise.resolve());
    expect(result).toEqual({ value: "new text", done: true });
  });

  it("gives no answer when cancelled", async () => {
    const result = await openDialog(() => showPrompt("Edit"));
    await flush(() => fireEvent.click(screen.getByRole("button", { name: Locale.UI.Cancel })));
    await flush(() => Promise.resolve());
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(result.done).toBe(false);
  });
});

describe("showModal", () => {
  it("closes and calls onClose when the close button is pressed", async () => {
    const onClose = vi.fn();
    await flush(() => showModal({ title: "Details", children: "body", onClose }));
    await flush(() => fireEvent.click(screen.getByRole("button", { name: Locale.UI.Close })));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("closes and calls onClose when the mask outside it is clicked", async () => {
    const onClose = vi.fn();
    await flush(() => showModal({ title: "Details", children: "body", onClose }));
    // The dialog starts listening for outside presses a task after it opens, so the
    // press that opened it cannot close it again.
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    await flush(() => fireEvent.pointerDown(screen.getByTestId("modal-mask")));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("gives the focus back to the control that opened it when closed with Escape", async () => {
    const opener = document.createElement("button");
    document.body.append(opener);
    opener.focus();
    await flush(() => showModal({ title: "Details", children: "body" }));
    expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true);
    await flush(() => fireEvent.keyDown(document.activeElement!, { key: "Escape" }));
    // The dialog hands the focus back a task after it is removed.
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("toggles between maximised and normal size", async () => {
    await flush(() => showModal({ title: "Details", defaultMax: true }));
    expect(screen.getByRole("dialog").className).toContain("95vw");
    await flush(() => fireEvent.click(screen.getByRole("button", { name: Locale.A11y.Restore })));
    expect(screen.getByRole("dialog").className).not.toContain("95vw");
  });
});

describe("ProgressBar", () => {
  it.each([
    [56.6, "57%", "57"],
    [0, "0%", "0"],
    [100, "100%", "100"],
  ])("shows %s as %s", async (value, label, aria) => {
    let mounted: ReturnType<typeof mountDetached> | undefined;
    await flush(() => (mounted = mountDetached(<ProgressBar value={value} />)));
    expect(mounted?.container.textContent).toBe(label);
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe(aria);
  });
});

describe("Avatar", () => {
  it.each([
    ["a model", { model: true as const }, (c: HTMLElement) => expect(c.querySelector("svg.no-dark")).not.toBeNull()],
    [
      "an emoji code",
      { avatar: "1f603", size: 24 },
      (c: HTMLElement) => {
        const img = c.querySelector("img")!;
        expect(img.src).toMatch(/\/64\/1f603\.png$/);
        expect(img.width).toBe(24);
      },
    ],
    ["an empty code", { avatar: "" }, (c: HTMLElement) => expect(c.innerHTML).toBe("")],
  ])("draws %s", async (_case, props, check) => {
    let mounted: ReturnType<typeof mountDetached> | undefined;
    await flush(() => (mounted = mountDetached(<Avatar {...props} />)));
    check(mounted!.container);
  });
});

describe("emoji fallback", () => {
  it.each([
    ["1f603", "😃"],
    ["2699-fe0f", "⚙️"],
    ["1f468-200d-1f4bb", "👨‍💻"],
    ["gpt-bot", ""],
    ["110000", ""],
  ])("the code %s is drawn as %j", (code, emoji) => expect(emojiOfCode(code)).toBe(emoji));

  it("draws the system's emoji when the picture cannot be loaded", async () => {
    let mounted: ReturnType<typeof mountDetached> | undefined;
    await flush(() => (mounted = mountDetached(<Avatar avatar="1f603" />)));
    await flush(() => fireEvent.error(mounted!.container.querySelector("img")!));
    expect(mounted!.container.querySelector("img")).toBeNull();
    expect(mounted!.container.textContent).toBe("😃");
  });
});
