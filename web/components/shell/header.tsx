"use client";

import { Search, Settings } from "lucide-react";
import { usePaletteStore } from "@/components/chat/palette-state";
import { AppLink as Link } from "@/components/ui/app-link";
import { Logo } from "@/components/ui/logo";
import Locale from "@/locales";
import { getClientConfig } from "@/lib/client-config";
import { Route } from "@/lib/navigation";
import { isApplePlatform } from "@/lib/platform";
import { cn } from "@/lib/utils";
import { ThemeSwitch } from "./theme-switch";

/** Height of the header bar; page heights below it are the window less this. */
export const HEADER_HEIGHT = 55;

/**
 * The bar above the page on windows at least 640 px wide: home link on the left,
 * the quick search palette, the theme switch and settings on the right. Hosts that draw their own title
 * bar can drag the window by it.
 */
export function Header() {
  // On macOS the host's window buttons sit over the top-left corner.
  const roomForWindowButtons = getClientConfig().isApp === true && isApplePlatform();
  return (
    <header
      data-testid="header"
      data-window-drag-region
      className="window-drag hidden shrink-0 items-center justify-between border-b border-black/10 bg-app-white px-4 sm:flex dark:border-white/15"
      style={{ height: HEADER_HEIGHT }}
    >
      <Link href={Route.Home} className={cn("flex items-center gap-2 font-emphasis", roomForWindowButtons && "ml-16")}>
        {/* The link's text names it; the mark beside it would make readers say the name twice. */}
        <span aria-hidden className="flex">
          <Logo size={28} />
        </span>
        <span>Quorvel</span>
      </Link>
      <div className="flex items-center gap-1">
        <button
          type="button"
          aria-label={Locale.A11y.QuickSearch}
          data-testid="header-quick-search"
          onClick={() => usePaletteStore.getState().toggle()}
          className="flex size-9 cursor-pointer items-center justify-center rounded-[10px] hover:bg-hover"
        >
          <Search size={18} />
        </button>
        <ThemeSwitch />
        <Link
          href={Route.Settings}
          aria-label={Locale.A11y.Settings}
          className="flex size-9 items-center justify-center rounded-[10px] hover:bg-hover"
        >
          <Settings size={18} />
        </Link>
      </div>
    </header>
  );
}
