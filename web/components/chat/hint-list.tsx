"use client";

import { useEffect, useRef } from "react";
import type { Hint } from "@/stores/prompt-hints";
import { cn } from "@/lib/utils";

/** The hints above the input, drawn bottom-up: the first one sits nearest the box. */
export function HintList({ hints, selected, onSelect, onPick }: { hints: Hint[]; selected: number; onSelect: (i: number) => void; onPick: (hint: Hint) => void }) {
  const listRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const item = listRef.current?.querySelector<HTMLElement>(`[data-index="${selected}"]`);
    item?.scrollIntoView?.({ block: "center" });
  }, [selected, hints]);
  if (hints.length === 0) return null;
  return (
    <div
      ref={listRef}
      role="listbox"
      data-testid="chat-hints"
      className="mb-2 flex max-h-[40vh] flex-col-reverse overflow-y-auto rounded-[10px] border border-black/10 bg-app-white shadow-[var(--card-shadow)] dark:border-white/20"
    >
      {hints.map((hint, i) => (
        <div
          key={`${hint.content}-${i}`}
          role="option"
          aria-selected={i === selected}
          data-index={i}
          onMouseEnter={() => onSelect(i)}
          onClick={() => onPick(hint)}
          className={cn("cursor-pointer px-3 py-2 text-sm", i === selected && "bg-hover")}
        >
          <div className="font-medium">{hint.title}</div>
          <div className="truncate text-xs opacity-70">{hint.content}</div>
        </div>
      ))}
    </div>
  );
}
