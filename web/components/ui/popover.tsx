"use client";

import type { ReactNode } from "react";
import { cn } from "@/lib/utils";

/**
 * Shows `content` next to its children while `open`, over a page-wide mask that
 * closes it when clicked.
 */
export function Popover({
  children,
  content,
  open,
  onClose,
  className,
}: {
  children: ReactNode;
  content: ReactNode;
  open: boolean;
  onClose: () => void;
  className?: string;
}) {
  return (
    <div className="relative">
      {children}
      {open && (
        <>
          <div data-testid="popover-mask" className="fixed inset-0 z-[998]" onClick={onClose} />
          <div
            className={cn(
              "absolute right-0 top-full z-[999] mt-2 rounded-[10px] bg-app-white p-2 shadow-[var(--card-shadow)] border border-black/10 dark:border-white/20",
              className,
            )}
          >
            {content}
          </div>
        </>
      )}
    </div>
  );
}
