"use client";

import { useEffect, useRef, useState } from "react";
import { useRouter } from "next/navigation";
import { Loader2, Trash2 } from "lucide-react";
import Locale from "@/locales";
import { Modal } from "@/components/ui/modal";
import { showToast } from "@/components/ui/toast";
import { deleteConversation } from "@/stores/share";
import { forgetDeleteKey } from "@/stores/share-keys";

export const DISMISSED_COOKIE = "dismissedDeleteButtonModal";

export function noticeDismissed(cookie: string): boolean {
  return cookie.split(";").some((part) => part.trim() === `${DISMISSED_COOKIE}=true`);
}

function DeleteNotice({ onClose }: { onClose: () => void }) {
  return (
    <Modal
      title={Locale.ShareSquare.DeleteNotice.Title}
      onClose={onClose}
      actions={[
        <button
          key="never"
          type="button"
          className="cursor-pointer rounded-[10px] border border-black/10 px-3 py-2 text-sm dark:border-white/20"
          onClick={() => {
            document.cookie = `${DISMISSED_COOKIE}=true; path=/; max-age=31536000; SameSite=Lax`;
            onClose();
          }}
        >
          {Locale.ShareSquare.DeleteNotice.Never}
        </button>,
        <button key="ok" type="button" data-autofocus className="cursor-pointer rounded-[10px] bg-primary px-3 py-2 text-sm text-white" onClick={onClose}>
          {Locale.ShareSquare.DeleteNotice.Ok}
        </button>,
      ]}
    >
      <p className="text-sm">{Locale.ShareSquare.DeleteNotice.Body}</p>
    </Modal>
  );
}

/** The publisher's countdown to delete, and the button that deletes. */
export function DeleteControl({ id, ttl, deleteKey }: { id: string; ttl: number; deleteKey?: string }) {
  const [seconds, setSeconds] = useState(ttl);
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState(false);
  const noticeShown = useRef(false);
  const router = useRouter();

  useEffect(() => setSeconds(ttl), [ttl]);
  useEffect(() => {
    if (seconds <= 0) return;
    const timer = setTimeout(() => setSeconds((s) => s - 1), 1000);
    return () => clearTimeout(timer);
  }, [seconds]);
  useEffect(() => {
    if (noticeShown.current || ttl <= 0 || noticeDismissed(document.cookie)) return;
    noticeShown.current = true;
    setNotice(true);
  }, [ttl]);

  if (seconds <= 0 && !notice) return null;
  return (
    <>
      {seconds > 0 && (
        <button
          type="button"
          data-testid="delete-control"
          disabled={busy}
          title={Locale.ShareSquare.Bar.DeleteTip(seconds)}
          aria-label={Locale.ShareSquare.Bar.DeleteTip(seconds)}
          onClick={async () => {
            setBusy(true);
            if (await deleteConversation(id, deleteKey)) {
              forgetDeleteKey(id);
              router.push("/");
            } else {
              showToast(Locale.ShareSquare.Bar.DeleteFailed);
              setBusy(false);
            }
          }}
          className="inline-flex cursor-pointer items-center gap-1 rounded-md px-2 py-1 text-sm text-red-600 hover:bg-hover disabled:cursor-wait"
        >
          {busy ? <Loader2 size={14} className="animate-spin" /> : <Trash2 size={14} />}
          <span className="tabular-nums">{seconds}s</span>
        </button>
      )}
      {notice && <DeleteNotice onClose={() => setNotice(false)} />}
    </>
  );
}
