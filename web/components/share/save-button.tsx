"use client";

import { useEffect, useRef, useState } from "react";
import { useRouter } from "next/navigation";
import { Heart, Loader2 } from "lucide-react";
import Locale from "@/locales";
import { savedState, setSaved } from "@/clients/share";
import { showToast } from "@/components/ui/toast";
import { formatCount } from "@/lib/share-format";
import { cn } from "@/lib/utils";
import { shareAccess } from "./access";

/**
 * The heart of a shared conversation. It reads its state once, when first scrolled into view,
 * and again after each change.
 */
export function SaveButton({ id, saves }: { id: string; saves: number }) {
  const ref = useRef<HTMLButtonElement>(null);
  const [saved, setSavedState] = useState(false);
  const [count, setCount] = useState(saves);
  const [busy, setBusy] = useState(false);
  const router = useRouter();
  useEffect(() => setCount(saves), [saves]);

  const readState = async () => {
    try {
      setSavedState((await savedState(shareAccess(), id)).saved === true);
    } catch {
      setSavedState(false);
    }
  };

  useEffect(() => {
    const button = ref.current;
    if (!button) return;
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
    try {
      await setSaved(shareAccess(), id, saving);
      setCount((value) => Math.max(0, value + (saving ? 1 : -1)));
      if (saving) {
        showToast(Locale.ShareSquare.Save.Saved, { text: Locale.ShareSquare.Save.SeeAll, onClick: () => router.push("/share/save") });
      } else {
        showToast(Locale.ShareSquare.Save.Removed);
      }
    } catch (error) {
      console.error("[Share] save failed", error);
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
