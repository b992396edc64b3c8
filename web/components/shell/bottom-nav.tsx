"use client";

import { Compass, MessageCircle, Settings, Share2 } from "lucide-react";
import { AppLink as Link } from "@/components/ui/app-link";
import { usePathname } from "next/navigation";
import Locale, { getLang } from "@/locales";
import { useMobileScreen } from "@/lib/hooks";
import { MOBILE_NAV_ENTRIES, normalisePath, Route } from "@/lib/navigation";
import { cn } from "@/lib/utils";

const ICONS = { [Route.Home]: MessageCircle, [Route.Agent]: Compass, [Route.Share]: Share2, [Route.Settings]: Settings };

/** Height of the bar, so pages can keep their end clear of it. */
export const BOTTOM_NAV_HEIGHT = 56;

/**
 * The bar at the bottom of narrow windows (never on the chat screen). Unlike
 * the layouts, it follows the current width: widening the window hides it.
 */
export function BottomNav() {
  const narrow = useMobileScreen();
  const path = normalisePath(usePathname() ?? "/");
  if (!narrow || path === Route.Chat) return null;
  const english = getLang() === "en";
  return (
    <>
      <div aria-hidden style={{ height: BOTTOM_NAV_HEIGHT }} className="shrink-0" />
      <nav
        aria-label={Locale.A11y.BottomNav}
        data-testid="bottom-nav"
        className="fixed inset-x-0 bottom-0 z-50 flex border-t border-black/10 bg-app-white dark:border-white/15"
        style={{ height: BOTTOM_NAV_HEIGHT }}
      >
        {MOBILE_NAV_ENTRIES.map((entry) => {
          const Icon = ICONS[entry.href];
          const active = entry.href === path;
          return (
            <Link
              key={entry.href}
              href={entry.href}
              aria-current={active ? "page" : undefined}
              data-active={active || undefined}
              className={cn("flex flex-1 flex-col items-center justify-center gap-0.5 text-xs", active ? "text-primary" : "opacity-70")}
            >
              <Icon size={20} />
              {english ? entry.en : entry.title}
            </Link>
          );
        })}
      </nav>
    </>
  );
}
