"use client";

import * as Dialog from "@radix-ui/react-dialog";
import { Plus } from "lucide-react";
import { useState, type ReactNode } from "react";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";

/** The narrow-window form: a round "+" that opens the sidebar's content in a drawer from the top. */
export function PaintingDrawer({ children, canGenerate, onGenerate }: { children: ReactNode; canGenerate: boolean; onGenerate: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <Dialog.Root open={open} onOpenChange={setOpen}>
      <Dialog.Trigger
        aria-label={Locale.Painting.Open}
        className="fixed bottom-20 right-5 z-20 flex size-12 cursor-pointer items-center justify-center rounded-full bg-primary text-white shadow-lg"
      >
        <Plus size={24} />
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="modal-mask" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed inset-x-0 top-0 z-[10000] flex max-h-[90vh] flex-col rounded-b-[12px] bg-app-white text-app-black shadow-[var(--shadow)] outline-none"
        >
          <div className="px-4 pt-4">
            <Dialog.Title className="text-base font-semibold">{Locale.Painting.Title}</Dialog.Title>
            <p className="text-xs opacity-70">{Locale.Painting.SubTitle}</p>
          </div>
          <div className="min-h-0 flex-1 overflow-y-auto">{children}</div>
          <div className="flex gap-2 border-t border-black/10 p-3 dark:border-white/15">
            <IconButton
              variant="primary"
              className="flex-1"
              text={Locale.Painting.Generate}
              disabled={!canGenerate}
              onClick={() => {
                onGenerate();
                setOpen(false);
              }}
            />
            <IconButton bordered className="flex-1" text={Locale.Painting.Cancel} onClick={() => setOpen(false)} />
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
