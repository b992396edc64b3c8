"use client";

import * as DropdownMenu from "@radix-ui/react-dropdown-menu";
import { BookOpen, Ellipsis, MessageSquare, Pencil, Eye } from "lucide-react";
import { useRef, useState } from "react";
import { IconButton } from "@/components/ui/button";
import type { KnowBase } from "@/lib/records";
import Locale from "@/locales";
import { KnowledgeText } from "@/locales/knowledge";

export interface BaseListProps {
  bases: readonly KnowBase[];
  onCreate: () => void;
  onOpen: (base: KnowBase) => void;
  onChat: (base: KnowBase) => void;
  onRename: (base: KnowBase, name: string) => void;
  onDelete: (base: KnowBase) => void;
}

export function BaseList({ bases, onCreate, onOpen, onChat, onRename, onDelete }: BaseListProps) {
  const [renaming, setRenaming] = useState<string | undefined>();
  return (
    <div className="flex flex-col gap-3" data-testid="knowledge-bases">
      <div>
        <IconButton variant="primary" text={Locale.KnowBase.Page.Create} onClick={onCreate} data-testid="knowledge-new-base" />
      </div>
      <ul className="flex flex-col gap-2">
        {bases.map((base) => (
          <li
            key={base.id}
            data-testid="knowledge-base"
            className="flex items-center gap-3 rounded-[10px] border border-black/10 bg-app-white px-3 py-2 dark:border-white/15"
          >
            <BookOpen size={18} className="shrink-0 opacity-70" aria-hidden />
            {renaming === base.id ? (
              <RenameField
                name={base.name}
                onDone={(name) => {
                  setRenaming(undefined);
                  if (name !== base.name) onRename(base, name);
                }}
              />
            ) : (
              <button type="button" className="min-w-0 flex-1 cursor-pointer truncate text-left" onClick={() => onOpen(base)}>
                {base.name}
              </button>
            )}
            <div className="flex shrink-0 items-center gap-1">
              <IconButton icon={<MessageSquare size={16} />} text={Locale.KnowBase.Item.Chat} onClick={() => onChat(base)} />
              {base.builtin ? (
                // Built-in bases open read-only: their documents and segments, no changes.
                <IconButton icon={<Eye size={16} />} text={Locale.KnowBase.Item.View} onClick={() => onOpen(base)} />
              ) : (
                <>
                  <IconButton icon={<Pencil size={16} />} text={Locale.KnowBase.Item.Edit} onClick={() => onOpen(base)} />
                  <BaseMenu onRename={() => setRenaming(base.id)} onDelete={() => onDelete(base)} />
                </>
              )}
            </div>
          </li>
        ))}
      </ul>
    </div>
  );
}

function RenameField({ name, onDone }: { name: string; onDone: (name: string) => void }) {
  const [value, setValue] = useState(name);
  return (
    <input
      autoFocus
      aria-label={Locale.KnowBase.Item.Rename}
      className="min-w-0 flex-1 rounded-md border border-black/20 bg-transparent px-2 py-1 dark:border-white/25"
      value={value}
      onChange={(event) => setValue(event.target.value)}
      onBlur={() => onDone(value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.currentTarget.blur();
        if (event.key === "Escape") {
          setValue(name);
          onDone(name);
        }
      }}
    />
  );
}

function BaseMenu({ onRename, onDelete }: { onRename: () => void; onDelete: () => void }) {
  const item = "cursor-pointer rounded-md px-3 py-1.5 text-sm outline-none data-[highlighted]:bg-hover";
  // Renaming opens a name field that takes the focus. It opens once the menu has closed: while
  // the menu is open it holds the focus inside itself, and as it closes it hands it back to its
  // button; either way the field would lose it and close before anything was typed.
  const renaming = useRef(false);
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button
          type="button"
          aria-label={KnowledgeText.Menu}
          className="flex size-8 cursor-pointer items-center justify-center rounded-[10px] hover:bg-hover"
        >
          <Ellipsis size={16} />
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          onCloseAutoFocus={(event) => {
            if (!renaming.current) return;
            renaming.current = false;
            event.preventDefault();
            onRename();
          }}
          className="z-50 min-w-28 rounded-[10px] border border-black/10 bg-app-white p-1 shadow-[var(--card-shadow)] dark:border-white/15"
        >
          <DropdownMenu.Item
            className={item}
            onSelect={() => {
              renaming.current = true;
            }}
          >
            {Locale.KnowBase.Item.Rename}
          </DropdownMenu.Item>
          <DropdownMenu.Item className={`${item} text-red-600`} onSelect={onDelete}>
            {Locale.KnowBase.Item.Delete}
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
