"use client";

import { X } from "lucide-react";
import Locale from "@/locales";
import { useNotices } from "@/stores/painting/notices";

/** The screen's error notifications, stacked at the bottom right. */
export function Notices() {
  const notices = useNotices((s) => s.notices);
  const dismiss = useNotices((s) => s.dismiss);
  return (
    <div className="pointer-events-none fixed bottom-4 right-4 z-[10002] flex w-80 flex-col gap-2" aria-live="polite">
      {notices.map((notice) => (
        <div key={notice.id} role="alert" className="pointer-events-auto flex items-start gap-2 rounded-[10px] border border-red-300 bg-app-white px-3 py-2 text-sm text-app-black shadow-[var(--card-shadow)] dark:border-red-800">
          <span className="min-w-0 flex-1 break-words">{notice.text}</span>
          <button type="button" aria-label={Locale.UI.Close} className="cursor-pointer opacity-60 hover:opacity-100" onClick={() => dismiss(notice.id)}>
            <X size={14} />
          </button>
        </div>
      ))}
    </div>
  );
}
