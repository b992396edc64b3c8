"use client";

import { ThemeProvider } from "next-themes";
import { useEffect, type ReactNode } from "react";
import "@/stores/start";
import { useAppConfig } from "@/stores/config";
import { QueryCacheProvider } from "@/stores/data";
import { GlobalQuickSearch } from "@/components/chat/global-quick-search";
import { useMounted } from "@/lib/hooks";
import { applyTheme, toProviderTheme } from "@/lib/theme";
import { applyDocumentLang, getLang } from "@/locales/lang";
import { onStorageWriteFailure } from "@/stores/storage";
import { showToast } from "@/components/ui/toast";
import { showConfirm } from "@/components/ui/dialogs";
import { flushMessageWrites, messagesReady, setChatEnvironment } from "@/stores/chat";

// The stores tell and ask the user through the frame's primitives; handed in before the
// first render, so a notice raised while the page starts is not lost.
setChatEnvironment({ showToast, showConfirm });

// The fixed locale key set has no entry for this, so the two texts live here.
const STORAGE_FULL_TEXT = {
  cn: "本地存储已满或不可用，最近的更改只保存在内存中，关闭前请导出重要内容",
  en: "Local storage is full or unavailable: recent changes are kept in memory only; export anything important before closing",
};

/**
 * Wraps every page: restores the shared query cache, keeps the theme setting
 * applied to the page and, once mounted, adds the theme provider.
 */
// Named in the host's close path too (gtk_window_shell.cpp).
const BEFORE_CLOSE_HOOK = "__QUORVEL_BEFORE_CLOSE__";

export function AppFrame({ children }: { children: ReactNode }) {
  const theme = useAppConfig((config) => config.theme);
  const mounted = useMounted();

  useEffect(() => applyTheme(theme), [theme]);
  // The export is pre-rendered in Chinese; screen readers and hyphenation need the real language.
  useEffect(() => applyDocumentLang(), []);
  // A streamed reply is stored a few times a second; what is still waiting goes now.
  useEffect(() => {
    const flush = () => void flushMessageWrites();
    const onHidden = () => document.visibilityState === "hidden" && flush();
    window.addEventListener("pagehide", flush);
    document.addEventListener("visibilitychange", onHidden);
    // The desktop host waits for this before it takes the page down on close.
    const hook = window as { [BEFORE_CLOSE_HOOK]?: () => Promise<void> };
    hook[BEFORE_CLOSE_HOOK] = flushMessageWrites;
    return () => {
      window.removeEventListener("pagehide", flush);
      document.removeEventListener("visibilitychange", onHidden);
      delete hook[BEFORE_CLOSE_HOOK];
    };
  }, []);
  useEffect(() => onStorageWriteFailure(() => showToast(STORAGE_FULL_TEXT[getLang() === "cn" ? "cn" : "en"])), []);

  return (
    <QueryCacheProvider writesAfter={messagesReady()}>
      {mounted ? (
        <ThemeProvider
          attribute="class"
          storageKey="theme"
          defaultTheme={toProviderTheme(theme)}
          enableSystem
          enableColorScheme
          disableTransitionOnChange
        >
          {children}
          <GlobalQuickSearch />
        </ThemeProvider>
      ) : (
        children
      )}
    </QueryCacheProvider>
  );
}
