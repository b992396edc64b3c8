"use client";

import * as Dialog from "@radix-ui/react-dialog";
import { Maximize2, Minimize2, X } from "lucide-react";
import { useRef, useState, type ReactNode } from "react";
import Locale from "@/locales";
import { cn } from "@/lib/utils";
import { mountDetached } from "./mount";

export interface ModalProps {
  title: ReactNode;
  children?: ReactNode;
  /** Buttons of the footer, in order. */
  actions?: ReactNode[];
  /** Content shown in the footer before the actions. */
  footer?: ReactNode;
  defaultMax?: boolean;
  /** Called when the modal closes by its close button, the Escape key or the mask. */
  onClose?: () => void;
  className?: string;
}

/**
 * A dialog over a page-wide mask: a title bar with a maximise toggle and a close
 * button, the content, then the footer and its actions. The caller decides when
 * it is shown; every way of dismissing it calls `onClose`.
 */
export function Modal({ title, children, actions, footer, defaultMax = false, onClose, className }: ModalProps) {
  const [maximised, setMaximised] = useState(defaultMax);
  const contentRef = useRef<HTMLDivElement>(null);
  // Modals open from code, not from a dialog trigger, so the dialog does not know where the
  // focus was; it goes back to the control that opened it.
  const [opener] = useState(() => (typeof document !== "undefined" && document.activeElement instanceof HTMLElement ? document.activeElement : null));
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose?.()}>
      <Dialog.Portal>
        <Dialog.Overlay className="modal-mask" data-testid="modal-mask" />
        <Dialog.Content
          ref={contentRef}
          aria-describedby={undefined}
          // The element marked data-autofocus (a default button, a text box) gets the
          // focus instead of the first control of the title bar.
          onOpenAutoFocus={(event) => {
            const preferred = contentRef.current?.querySelector<HTMLElement>("[data-autofocus]");
            if (preferred) {
              event.preventDefault();
              preferred.focus();
            }
          }}
          onCloseAutoFocus={(event) => {
            if (opener?.isConnected) {
              event.preventDefault();
              opener.focus();
            }
          }}
          className={cn(
            "fixed left-1/2 top-1/2 z-[10000] flex -translate-x-1/2 -translate-y-1/2 flex-col overflow-hidden rounded-[12px] bg-app-white text-app-black shadow-[var(--shadow)] outline-none",
            maximised ? "h-[95vh] w-[95vw]" : "max-h-[90vh] w-[80vw] max-w-[720px]",
            className,
          )}
        >
          <div className="flex items-center justify-between border-b border-black/10 px-5 py-3 dark:border-white/20">
            <Dialog.Title className="text-base font-semibold">{title}</Dialog.Title>
            <div className="flex items-center gap-2">
              <button
                type="button"
                aria-label={maximised ? Locale.A11y.Restore : Locale.A11y.Maximise}
                className="cursor-pointer rounded p-1 hover:bg-hover"
                onClick={() => setMaximised((m) => !m)}
              >
                {maximised ? <Minimize2 size={16} /> : <Maximize2 size={16} />}
              </button>
              <Dialog.Close aria-label={Locale.UI.Close} className="cursor-pointer rounded p-1 hover:bg-hover">
                <X size={16} />
              </Dialog.Close>
            </div>
          </div>
          <div className="min-h-0 flex-1 overflow-auto px-5 py-4">{children}</div>
          {(footer || (actions && actions.length > 0)) && (
            <div className="flex flex-wrap items-center justify-end gap-2 border-t border-black/10 px-5 py-3 dark:border-white/20">
              {footer && <div className="mr-auto text-xs opacity-70">{footer}</div>}
              {actions}
            </div>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/**
 * Shows a modal outside the page's tree. The returned `close` removes it without
 * calling `onClose`; dismissing it by the user removes it and calls `onClose`.
 */
export function showModal(props: ModalProps): { close(): void } {
  const mounted = mountDetached(null);
  const close = () => mounted.unmount();
  mounted.render(
    <Modal
      {...props}
      onClose={() => {
        close();
        props.onClose?.();
      }}
    />,
  );
  return { close };
}
