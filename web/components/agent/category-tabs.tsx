"use client";

import { useRouter } from "next/navigation";
import { useRef, useState, type KeyboardEvent } from "react";
import { AGENT_CATEGORIES } from "@/lib/agent-categories";
import { cn } from "@/lib/utils";
import { TABS_ACCESSIBLE_NAME } from "./texts";

/** One tab per category; choosing one selects it and opens that category's page. */
export function CategoryTabs({ selected }: { selected: string }) {
  const router = useRouter();
  const [current, setCurrent] = useState(selected);
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);

  const choose = (value: string) => {
    setCurrent(value);
    router.push(`/agent/${value}`);
  };

  // Arrow keys move between tabs (and choose), as in any tab bar.
  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const step = event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const next = (index + step + AGENT_CATEGORIES.length) % AGENT_CATEGORIES.length;
    tabs.current[next]?.focus();
    choose(AGENT_CATEGORIES[next].value);
  };

  return (
    <div role="tablist" aria-label={TABS_ACCESSIBLE_NAME} className="flex gap-1 overflow-x-auto border-b border-black/10 dark:border-white/15">
      {AGENT_CATEGORIES.map(({ value, label }, index) => {
        const isSelected = value === current;
        return (
          <button
            key={value}
            ref={(element) => {
              tabs.current[index] = element;
            }}
            type="button"
            role="tab"
            aria-selected={isSelected}
            tabIndex={isSelected ? 0 : -1}
            onClick={() => choose(value)}
            onKeyDown={(event) => onKeyDown(event, index)}
            className={cn(
              "-mb-px shrink-0 cursor-pointer border-b-2 px-3 py-2 text-sm transition-colors outline-none focus-visible:ring-2 focus-visible:ring-primary",
              isSelected ? "border-primary font-emphasis text-primary" : "border-transparent opacity-70 hover:opacity-100",
            )}
          >
            {label}
          </button>
        );
      })}
    </div>
  );
}
