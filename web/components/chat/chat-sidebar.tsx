"use client";

import { MessageSquarePlus, Search, Trash2 } from "lucide-react";
import { useRouter } from "next/navigation";
import { useEffect } from "react";
import Locale from "@/locales";
import { showConfirm } from "@/components/ui/dialogs";
import { isNarrowSidebar, NARROW_SIDEBAR_WIDTH } from "@/components/chat/screen/sidebar-width";
import { cn } from "@/lib/utils";
import { useChatStore } from "@/stores/chat";
import { useAppConfig } from "@/stores/config";
import { usePaletteStore } from "./palette-state";
import { SessionList } from "./session-list";
import { SidebarHandle } from "./sidebar-handle";

export const QUICK_SEARCH_LABEL = "快捷搜索(⌘K)";

// Alt or Ctrl with the arrows walks the sessions while the sidebar is shown.
function useSessionArrowKeys() {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.altKey || event.ctrlKey)) return;
      if (event.key === "ArrowUp") useChatStore.getState().nextSession(-1);
      else if (event.key === "ArrowDown") useChatStore.getState().nextSession(1);
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

/** The column of sessions beside the chat: quick search, the list, and the new-chat button. */
export function ChatSidebar({ narrowScreen, className }: { narrowScreen: boolean; className?: string }) {
  const router = useRouter();
  const sidebarWidth = useAppConfig((config) => config.sidebarWidth);
  const dontShowSplash = useAppConfig((config) => config.dontShowMaskSplashScreen);
  const narrow = isNarrowSidebar(sidebarWidth, narrowScreen);
  const openPalette = () => usePaletteStore.getState().setOpen(true);
  useSessionArrowKeys();

  useEffect(() => {
    document.documentElement.style.setProperty("--sidebar-width", `${narrow ? NARROW_SIDEBAR_WIDTH : sidebarWidth}px`);
  }, [narrow, sidebarWidth]);

  const newChat = () => {
    if (dontShowSplash) {
      useChatStore.getState().newSession();
      router.push("/chat");
    } else {
      router.push("/chat/new-chat");
    }
  };

  const deleteCurrent = async () => {
    if (!(await showConfirm(Locale.Home.DeleteChat))) return;
    const store = useChatStore.getState();
    store.deleteSession(store.currentSessionIndex);
  };

  return (
    <aside
      data-testid="chat-sidebar"
      data-narrow={narrow || undefined}
      className={cn("relative flex h-full shrink-0 flex-col bg-app-gray", !narrowScreen && "border-r border-black/10 dark:border-white/15", className)}
      style={{ width: narrowScreen ? "100%" : "var(--sidebar-width, 300px)" }}
    >
      <div className="p-3">
        {narrow ? (
          <button type="button" aria-label={QUICK_SEARCH_LABEL} onClick={openPalette} className="flex w-full cursor-pointer justify-center rounded-md p-2 hover:bg-hover">
            <Search size={16} />
          </button>
        ) : (
          <label className="flex items-center gap-2 rounded-[10px] border border-black/10 bg-app-white px-3 py-2 text-sm dark:border-white/20">
            <Search size={14} className="opacity-60" />
            <input
              aria-label={QUICK_SEARCH_LABEL}
              placeholder={QUICK_SEARCH_LABEL}
              readOnly
              onFocus={(event) => {
                event.currentTarget.blur();
                openPalette();
              }}
              className="min-w-0 flex-1 cursor-pointer bg-transparent outline-none"
            />
          </label>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-3">
        <SessionList narrow={narrow} narrowScreen={narrowScreen} />
      </div>
      <div className={cn("flex gap-2 p-3", narrow && "flex-col items-center")}>
        {narrowScreen && (
          <button type="button" aria-label={Locale.Chat.Actions.Delete} onClick={() => void deleteCurrent()} className="cursor-pointer rounded-[10px] p-2 hover:bg-hover">
            <Trash2 size={16} />
          </button>
        )}
        <button
          type="button"
          onClick={newChat}
          aria-label={Locale.Home.NewChat}
          className="flex flex-1 cursor-pointer items-center justify-center gap-1.5 rounded-[10px] bg-app-white px-3 py-2 text-sm shadow-[var(--card-shadow)] hover:bg-hover"
        >
          <MessageSquarePlus size={16} />
          {!narrow && <span>{Locale.Home.NewChat}</span>}
        </button>
      </div>
      {!narrowScreen && <SidebarHandle />}
    </aside>
  );
}
