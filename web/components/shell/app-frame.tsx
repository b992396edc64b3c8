"use client";

import { ThemeProvider } from "next-themes";
import { useEffect, type ReactNode } from "react";
import "@/stores/start";
import { useAppConfig } from "@/stores/config";
import { QueryCacheProvider } from "@/clients/query-cache";
import { GlobalQuickSearch } from "@/components/chat/global-quick-search";
import { useMounted } from "@/lib/hooks";
import { applyTheme, toProviderTheme } from "@/lib/theme";

/**
 * Wraps every page: restores the shared query cache, keeps the theme setting
 * applied to the page and, once mounted, adds the theme provider.
 */
export function AppFrame({ children }: { children: ReactNode }) {
  const theme = useAppConfig((config) => config.theme);
  const mounted = useMounted();

  useEffect(() => applyTheme(theme), [theme]);

  return (
    <QueryCacheProvider>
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
