"use client";

import { Trash2 } from "lucide-react";
import { useState } from "react";
import Locale from "@/locales";
import { cn } from "@/lib/utils";

/** Delete that asks in place: the button turns into "确认删除" / "取消". */
export function DeleteButton({ label, onConfirm, className }: { label: string; onConfirm: () => void; className?: string }) {
  const [asking, setAsking] = useState(false);
  if (asking) {
    return (
      <span className={cn("flex items-center gap-1 text-xs", className)} onClick={(e) => e.stopPropagation()}>
        <button type="button" className="cursor-pointer rounded-md bg-red-600 px-2 py-1 text-white hover:bg-red-700" onClick={onConfirm}>
          {Locale.Painting.Actions.ConfirmDelete}
        </button>
        <button type="button" className="cursor-pointer rounded-md bg-app-white px-2 py-1 text-app-black hover:bg-hover" onClick={() => setAsking(false)}>
          {Locale.Painting.Cancel}
        </button>
      </span>
    );
  }
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      className={cn("cursor-pointer rounded-md p-1.5 hover:bg-hover", className)}
      onClick={(e) => {
        e.stopPropagation();
        setAsking(true);
      }}
    >
      <Trash2 size={14} />
    </button>
  );
}
