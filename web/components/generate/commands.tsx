"use client";

import { Command as CommandIcon, Layers, Wand2 } from "lucide-react";
import { useEffect, type ReactNode } from "react";
import Locale from "@/locales";
import { matchesBinding } from "@/lib/painting/shortcuts";
import { getPaintingStore } from "@/stores/painting";
import { paintingContent } from "@/stores/painting/content";
import { useDialogs } from "./dialog-state";

export interface PaintingCommand {
  /** Shown and searched in the palette. */
  name: string;
  /** The palette groups commands by it. */
  group: string;
  icon: ReactNode;
  keys?: string[];
  /** Fires while the focus is in a text field too. */
  inFields?: boolean;
  perform: () => void;
}

export const isMac = () => typeof navigator !== "undefined" && /Mac/.test(navigator.platform);

/** Every command of the painting screen; the keys, the palette and the buttons all run these. */
export function paintingCommands(): PaintingCommand[] {
  const P = Locale.Painting;
  return [
    {
      name: P.Generate,
      group: P.Title,
      icon: <Wand2 size={14} />,
      keys: ["Meta", "Enter"],
      inFields: true,
      // Unlike the button, the keys send an input that fails validation too.
      perform: () => void getPaintingStore().getState().generate(),
    },
    {
      name: P.Palette.Batch,
      group: P.Title,
      icon: <Layers size={14} />,
      perform: () => {
        const prompts = paintingContent.current?.randomPrompts;
        if (prompts) void getPaintingStore().getState().batchGenerate(prompts);
      },
    },
    {
      name: P.Palette.Toggle,
      group: P.Palette.Shortcuts,
      icon: <CommandIcon size={14} />,
      keys: ["Meta", "k"],
      inFields: true,
      perform: () => useDialogs.getState().set({ palette: !useDialogs.getState().palette }),
    },
  ];
}

function inField(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.isContentEditable);
}

/**
 * The screen's key bindings. They listen in the capture phase and stop the event, so on
 * this screen Ctrl+K opens the painting palette rather than the global quick search.
 */
export function usePaintingShortcuts(commands: PaintingCommand[]) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      for (const command of commands) {
        if (!command.keys || !matchesBinding(event, command.keys, isMac())) continue;
        if (inField(event.target) && !command.inFields) continue;
        event.preventDefault();
        event.stopPropagation();
        command.perform();
        return;
      }
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [commands]);
}
