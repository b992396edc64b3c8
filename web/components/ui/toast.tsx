"use client";

import { mountDetached } from "./mount";

export interface ToastAction {
  text: string;
  onClick: () => void;
}

export const TOAST_DELAY_MS = 3000;
/** How long the hiding animation runs before the toast is removed. */
export const TOAST_HIDE_MS = 300;

function Toast({ content, action, onClose }: { content: string; action?: ToastAction; onClose: () => void }) {
  return (
    <div
      role="status"
      className="pointer-events-auto flex max-w-[80vw] items-center gap-3 rounded-[10px] bg-app-white px-5 py-2.5 text-sm text-app-black shadow-[var(--card-shadow)] border border-black/10 dark:border-white/20"
    >
      <span>{content}</span>
      {action && (
        <button
          type="button"
          className="cursor-pointer border-l border-black/10 pl-3 font-medium text-primary dark:border-white/20"
          onClick={() => {
            action.onClick();
            onClose();
          }}
        >
          {action.text}
        </button>
      )}
    </div>
  );
}

/**
 * Shows a short message near the bottom of the window. After `delay` ms it fades
 * out and is removed; running its action closes it at once.
 */
export function showToast(content: string, action?: ToastAction, delay = TOAST_DELAY_MS): { close(): void } {
  let hiding = false;
  let mounted: ReturnType<typeof mountDetached> | undefined;
  const close = () => {
    if (hiding || !mounted) return;
    hiding = true;
    clearTimeout(timer);
    mounted.container.classList.add("toast-hiding");
    const target = mounted;
    setTimeout(() => target.unmount(), TOAST_HIDE_MS);
  };
  mounted = mountDetached(<Toast content={content} action={action} onClose={close} />, "toast-container");
  const timer = setTimeout(close, delay);
  return { close };
}
