"use client";

import { useState, type ReactNode } from "react";
import Locale from "@/locales";
import { IconButton } from "./button";
import { showModal } from "./modal";

/**
 * Asks a yes-or-no question. Resolves true for confirm and false for cancel;
 * dismissing the dialog (close button, Escape, mask) leaves the promise pending,
 * so the caller does nothing.
 */
export function showConfirm(content: ReactNode): Promise<boolean> {
  return new Promise((resolve) => {
    const modal = showModal({
      title: Locale.UI.Confirm,
      children: content,
      actions: [
        <IconButton
          key="cancel"
          text={Locale.UI.Cancel}
          bordered
          onClick={() => {
            modal.close();
            resolve(false);
          }}
        />,
        <IconButton
          key="confirm"
          text={Locale.UI.Confirm}
          variant="primary"
          data-autofocus
          onClick={() => {
            modal.close();
            resolve(true);
          }}
        />,
      ],
    });
  });
}

function PromptInput({ initial, rows, onChange }: { initial: string; rows: number; onChange: (v: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <textarea
      data-autofocus
      rows={rows}
      value={value}
      className="w-full resize-y rounded-[10px] border border-black/10 bg-app-gray p-2.5 text-sm outline-none focus:border-primary dark:border-white/20"
      onChange={(e) => {
        setValue(e.target.value);
        onChange(e.target.value);
      }}
    />
  );
}

/**
 * Asks for a text. Resolves with the edited text on confirm; cancelling or
 * dismissing leaves the promise pending.
 */
export function showPrompt(title: ReactNode, value = "", rows = 3): Promise<string> {
  return new Promise((resolve) => {
    let current = value;
    const modal = showModal({
      title,
      children: <PromptInput initial={value} rows={rows} onChange={(v) => (current = v)} />,
      actions: [
        <IconButton key="cancel" text={Locale.UI.Cancel} bordered onClick={() => modal.close()} />,
        <IconButton
          key="confirm"
          text={Locale.UI.Confirm}
          variant="primary"
          onClick={() => {
            modal.close();
            resolve(current);
          }}
        />,
      ],
    });
  });
}

/** Shows a picture, with the hint how to save it. */
export function showImageModal(src: string): void {
  showModal({
    title: Locale.Export.Image.Modal,
    children: (
      <div className="flex justify-center">
        {/* eslint-disable-next-line @next/next/no-img-element -- any URL, including data URLs */}
        <img src={src} alt="preview" className="max-w-full" />
      </div>
    ),
  });
}
