"use client";

import { X } from "lucide-react";
import { useEffect } from "react";
import Locale from "@/locales";
import { cn } from "@/lib/utils";
import { useEditorStore } from "@/stores/editor";

const SHOWN_MS = 5000;

/** One notification at a time: top of the window on narrow screens, bottom right otherwise. */
export function EditorNotification() {
  const n = useEditorStore((s) => s.notification);
  const dismiss = useEditorStore((s) => s.dismissNotification);
  useEffect(() => {
    if (!n) return;
    const t = setTimeout(dismiss, SHOWN_MS);
    return () => clearTimeout(t);
  }, [n, dismiss]);
  if (!n) return null;
  return (
    <div
      role={n.variant === "destructive" ? "alert" : "status"}
      className={cn(
        "fixed z-50 flex max-w-[420px] items-start gap-3 rounded-xl border p-4 text-sm shadow-[var(--card-shadow)]",
        "left-2 right-2 top-2 sm:left-auto sm:right-4 sm:top-auto sm:bottom-4",
        n.variant === "destructive" ? "border-red-700 bg-red-600 text-white" : "border-black/10 bg-app-white text-app-black dark:border-white/20",
      )}
      data-testid="editor-notification"
    >
      <div className="flex-1">
        {n.title && <div className="mb-1 font-semibold">{n.title}</div>}
        <div>{n.description}</div>
      </div>
      <button type="button" aria-label={Locale.Inpaint.Editor.Close} onClick={dismiss} className="opacity-70 hover:opacity-100">
        <X size={16} />
      </button>
    </div>
  );
}
