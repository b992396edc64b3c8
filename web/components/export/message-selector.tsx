"use client";

import { useEffect, useMemo, useRef, useState } from "react";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";
import { MessageAvatar } from "@/components/chat/message-avatar";
import { addRange, filterMessages, latestIds } from "@/lib/export";
import { messageText, type Agent, type ChatMessage } from "@/lib/records";
import { cn } from "@/lib/utils";

export interface MessageSelectorProps {
  listed: readonly ChatMessage[];
  selected: ReadonlySet<string>;
  onChange: (next: Set<string>) => void;
  agent: Agent;
  userAvatar: string;
}

function localTime(date: string): string {
  const parsed = new Date(date);
  return Number.isNaN(parsed.getTime()) ? date : parsed.toLocaleString();
}

/** The listed messages with search, quick picks, and click / Shift-click selection. */
export function MessageSelector({ listed, selected, onChange, agent, userAvatar }: MessageSelectorProps) {
  const [search, setSearch] = useState("");
  const rows = useMemo(() => filterMessages(listed, search), [listed, search]);
  // The row a Shift-click range starts from; forgotten when Shift is released.
  const rangeStart = useRef<number | null>(null);
  const shiftHeld = useRef(false);

  useEffect(() => {
    const down = (event: KeyboardEvent) => {
      if (event.key === "Shift") shiftHeld.current = true;
    };
    const up = (event: KeyboardEvent) => {
      if (event.key !== "Shift") return;
      shiftHeld.current = false;
      rangeStart.current = null;
    };
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
    };
  }, []);

  const clickRow = (index: number, shiftKey: boolean) => {
    const id = rows[index].id;
    const next = new Set(selected);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    if ((shiftKey || shiftHeld.current) && rangeStart.current !== null) {
      onChange(addRange(next, rows, rangeStart.current, index));
    } else {
      onChange(next);
    }
    rangeStart.current = index;
  };

  return (
    <div data-testid="message-selector">
      <div className="flex flex-wrap items-center gap-2 py-2">
        <input
          type="search"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          placeholder={Locale.Select.Search}
          aria-label={Locale.Select.Search}
          className="min-w-[160px] flex-1 rounded-[10px] border border-black/10 bg-app-white px-3 py-1.5 text-sm dark:border-white/20"
        />
        <IconButton bordered text={Locale.Select.All} onClick={() => onChange(new Set(listed.map((m) => m.id)))} />
        <IconButton bordered text={Locale.Select.Latest} onClick={() => onChange(latestIds(listed))} />
        <IconButton bordered text={Locale.Select.Clear} onClick={() => onChange(new Set())} />
      </div>
      <ul className="space-y-1">
        {rows.map((message, index) => {
          const checked = selected.has(message.id);
          return (
            <li key={message.id}>
              <div
                role="checkbox"
                aria-checked={checked}
                tabIndex={0}
                data-testid="select-row"
                onClick={(event) => clickRow(index, event.shiftKey)}
                onKeyDown={(event) => {
                  if (event.key === " " || event.key === "Enter") {
                    event.preventDefault();
                    clickRow(index, event.shiftKey);
                  }
                }}
                className={cn(
                  "flex cursor-pointer select-none items-center gap-3 rounded-[10px] border px-3 py-2",
                  checked ? "border-primary" : "border-black/10 dark:border-white/20",
                )}
              >
                <MessageAvatar role={message.role} userAvatar={userAvatar} agent={agent} />
                <div className="min-w-0 flex-1">
                  <div className="text-xs opacity-70">{localTime(message.date)}</div>
                  <div className="truncate text-sm">{messageText(message)}</div>
                </div>
                <input type="checkbox" tabIndex={-1} readOnly checked={checked} aria-hidden inert className="pointer-events-none" />
              </div>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
