"use client";

import * as Dialog from "@radix-ui/react-dialog";
import { Command } from "cmdk";
import { useEffect, useMemo, useState } from "react";
import Locale from "@/locales";
import { fuzzyPrefixMatch, keyCap } from "@/lib/painting/shortcuts";
import { isMac, type PaintingCommand } from "./commands";
import { useDialogs } from "./dialog-state";

/** The palette's search waits this long after typing. */
export const PALETTE_SEARCH_DELAY_MS = 10;

export function ShortcutPalette({ commands }: { commands: PaintingCommand[] }) {
  const open = useDialogs((s) => s.palette);
  const [typed, setTyped] = useState("");
  const [query, setQuery] = useState("");
  useEffect(() => {
    const timer = setTimeout(() => setQuery(typed), PALETTE_SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  useEffect(() => {
    if (!open) setTyped("");
  }, [open]);

  const groups = useMemo(() => {
    const shown = commands.filter((c) => fuzzyPrefixMatch(query, c.name)).sort((a, b) => a.name.localeCompare(b.name));
    const byGroup = new Map<string, PaintingCommand[]>();
    for (const command of shown) byGroup.set(command.group, [...(byGroup.get(command.group) ?? []), command]);
    return [...byGroup];
  }, [commands, query]);
  const close = () => useDialogs.getState().set({ palette: false });

  return (
    <Dialog.Root open={open} onOpenChange={(o) => useDialogs.getState().set({ palette: o })}>
      <Dialog.Portal>
        <Dialog.Overlay className="modal-mask" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed left-1/2 top-[20vh] z-[10000] w-[90vw] max-w-[520px] -translate-x-1/2 overflow-hidden rounded-[12px] bg-app-white text-app-black shadow-[var(--shadow)] outline-none"
        >
          <Dialog.Title className="sr-only">{Locale.Painting.Palette.Shortcuts}</Dialog.Title>
          <Command shouldFilter={false} loop>
            <Command.Input
              value={typed}
              onValueChange={setTyped}
              placeholder={Locale.Painting.Palette.Search}
              className="w-full border-b border-black/10 bg-transparent px-4 py-3 text-sm outline-none dark:border-white/15"
            />
            <Command.List className="max-h-[50vh] overflow-y-auto p-2">
              <Command.Empty className="px-2 py-4 text-center text-sm opacity-70">{Locale.Painting.Palette.Empty}</Command.Empty>
              {groups.map(([group, list]) => (
                <Command.Group key={group} heading={group} className="[&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:py-1 [&_[cmdk-group-heading]]:text-xs [&_[cmdk-group-heading]]:opacity-50">
                  {list.map((command) => (
                    <Command.Item
                      key={command.name}
                      value={command.name}
                      onSelect={() => {
                        command.perform();
                        close();
                      }}
                      className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm data-[selected=true]:bg-hover"
                    >
                      <span className="opacity-70">{command.icon}</span>
                      <span className="flex-1">{command.name}</span>
                      {command.keys?.map((key) => (
                        <kbd key={key} className="rounded border border-black/15 px-1.5 text-xs dark:border-white/20">
                          {keyCap(key, isMac())}
                        </kbd>
                      ))}
                    </Command.Item>
                  ))}
                </Command.Group>
              ))}
            </Command.List>
          </Command>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
