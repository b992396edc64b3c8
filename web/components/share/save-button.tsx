"use client";

import { createContext, useContext, useEffect, useRef, useState } from "react";
import { useRouter } from "next/navigation";
import { Heart, Loader2 } from "lucide-react";
import Locale from "@/locales";
import { showToast } from "@/components/ui/toast";
import { formatCount } from "@/lib/share-format";
import { cn } from "@/lib/utils";
import { isSaved, saveConversation } from "@/stores/share";

export interface KnownSaveState {
  saved: boolean;
  count: number;
  /** The list's saves count that `count` was worked out from. */
  saves: number;
}

/**
 * Saved states already read on this page, by conversation: in a long list a card leaves the
 * page when it scrolls far away, and its heart must not ask again or lose a change when it
 * comes back.
 */
export const SaveStates = createContext<Map<string, KnownSaveState> | null>(null);

/**
 * The heart of a shared conversation. It reads its state once, when first scrolled into view,
 * and again after each change.
 */
export function SaveButton({ id, saves }: { id: string; saves: number }) {
  const ref = useRef<HTMLButtonElement>(null);
  const known = useContext(SaveStates);
  const [remembered] = useState(() => known?.get(id));
  const [saved, setSavedState] = useState(remembered?.saved ?? false);
  const [count, setCount] = useState(remembered && remembered.saves === saves ? remembered.count : saves);
  const [read, setRead] = useState(remembered !== undefined);
  const [busy, setBusy] = useState(false);
  const router = useRouter();
  const listSaves = useRef(saves);
  useEffect(() => {
    // A newer list (read again on focus) already counts the user's own change.
    if (listSaves.current === saves) return;
    listSaves.current = saves;
    setCount(saves);
  }, [saves]);
  useEffect(() => {
    if (read) known?.set(id, { saved, count, saves });
  }, [known, id, read, saved, count, saves]);

  const readState = async () => {
    setSavedState(await isSaved(id));
    setRead(true);
  };

  useEffect(() => {
    const button = ref.current;
    if (!button || remembered) return;
    const observer = new IntersectionObserver((entries) => {
      if (!entries.some((entry) => entry.isIntersecting)) return;
      observer.disconnect();
      setBusy(true);
      void readState().finally(() => setBusy(false));
    });
    observer.observe(button);
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);

  const toggle = async () => {
    setBusy(true);
    const saving = !saved;
    if (await saveConversation(id, saving)) {
      setCount((value) => Math.max(0, value + (saving ? 1 : -1)));
      if (saving) {
        showToast(Locale.ShareSquare.Save.Saved, { text: Locale.ShareSquare.Save.SeeAll, onClick: () => router.push("/share/save") });
      } else {
        showToast(Locale.ShareSquare.Save.Removed);
      }
    } else {
      showToast(Locale.ShareSquare.Save.Failed);
    }
    await readState();
    setBusy(false);
  };

  return (
    <span className="inline-flex items-center gap-1">
      <button
        ref={ref}
        type="button"
        data-testid="save-button"
        aria-pressed={saved}
        title={Locale.ShareSquare.Save.Tip}
        aria-label={Locale.ShareSquare.Save.Tip}
        disabled={busy}
        onClick={() => void toggle()}
        className="inline-flex cursor-pointer items-center gap-1 rounded-md px-1.5 py-1 text-sm hover:bg-hover disabled:cursor-wait"
      >
        {busy ? <Loader2 size={16} className="animate-spin" /> : <Heart size={16} className={cn(saved && "fill-red-500 text-red-500")} />}
        <span data-testid="save-count">{formatCount(count, 1)}</span>
      </button>
    </span>
  );
}
