// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import Locale from "@/locales";
import { KnowledgeText } from "@/locales/knowledge";
import { BaseList } from "./base-list";

afterEach(cleanup);

describe("knowledge base list", () => {
  it("renaming from the menu puts the focus in the name field, so typing goes there", async () => {
    const onRename = vi.fn();
    render(
      <BaseList
        bases={[{ id: "kb-1", name: "笔记", builtin: false } as never]}
        onCreate={vi.fn()}
        onOpen={vi.fn()}
        onChat={vi.fn()}
        onRename={onRename}
        onDelete={vi.fn()}
      />,
    );
    const trigger = screen.getByRole("button", { name: KnowledgeText.Menu });
    act(() => {
      trigger.focus();
      fireEvent.keyDown(trigger, { key: "Enter" });
    });
    fireEvent.click(await screen.findByRole("menuitem", { name: Locale.KnowBase.Item.Rename }));
    const field = await screen.findByRole("textbox", { name: Locale.KnowBase.Item.Rename });
    // The menu hands the focus back once it has closed; wait past that.
    await act(() => new Promise((r) => setTimeout(r, 50)));
    await waitFor(() => expect(document.activeElement).toBe(field));
    fireEvent.change(field, { target: { value: "新名字" } });
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.blur(field);
    expect(onRename).toHaveBeenCalledWith(expect.objectContaining({ id: "kb-1" }), "新名字");
  });
});
