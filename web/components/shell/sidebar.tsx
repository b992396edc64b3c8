"use client";

import * as Tooltip from "@radix-ui/react-tooltip";
import { AppLink as Link } from "@/components/ui/app-link";
import { usePathname } from "next/navigation";
import Locale, { getLang } from "@/locales";
import { buildSettings } from "@/lib/build-settings";
import { activeNavHref, downloadEntries, NAV_ENTRIES, type DownloadEntry, type NavEntry } from "@/lib/navigation";
import { isApplePlatform } from "@/lib/platform";
import { cn } from "@/lib/utils";
import { DownloadIcon, NAV_ICONS } from "./nav-icons";

function entryLabel(entry: { title: string; en: string }): string {
  return getLang() === "en" ? entry.en : entry.title;
}

function WithTooltip({ show, label, children }: { show: boolean; label: string; children: React.ReactNode }) {
  if (!show) return <>{children}</>;
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>{children}</Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content
          side="right"
          sideOffset={6}
          className="z-[1000] rounded-md bg-app-black px-2 py-1 text-xs text-app-white shadow"
        >
          {label}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}

const entryClass =
  "flex items-center gap-2.5 rounded-[10px] px-3 py-2 text-sm transition-colors hover:bg-hover";

function NavItem({ entry, active, collapsed }: { entry: NavEntry; active: boolean; collapsed: boolean }) {
  const Icon = NAV_ICONS[entry.href];
  const label = entryLabel(entry);
  return (
    <WithTooltip show={collapsed} label={label}>
      <Link
        href={entry.href}
        aria-current={active ? "page" : undefined}
        aria-label={collapsed ? label : undefined}
        data-active={active || undefined}
        className={cn(entryClass, collapsed && "justify-center px-0", active && "bg-second font-medium text-primary")}
      >
        {Icon && <Icon size={18} className="shrink-0" />}
        {!collapsed && <span className="truncate">{label}</span>}
      </Link>
    </WithTooltip>
  );
}

function DownloadItem({ entry, collapsed }: { entry: DownloadEntry; collapsed: boolean }) {
  const label = entryLabel(entry);
  const content = (
    <>
      <DownloadIcon size={16} className="shrink-0 opacity-70" />
      {!collapsed && <span className="truncate">{label}</span>}
    </>
  );
  const className = cn(entryClass, "text-xs", collapsed && "justify-center px-0");
  return (
    <WithTooltip show={collapsed} label={label}>
      {entry.href ? (
        <a href={entry.href} target="_blank" rel="noreferrer" title={entry.description} aria-label={label} className={className}>
          {content}
        </a>
      ) : (
        <span title={entry.description} aria-label={label} className={cn(className, "cursor-default opacity-70")}>
          {content}
        </span>
      )}
    </WithTooltip>
  );
}

/**
 * The navigation column of the desktop frame: the application entries, the
 * downloads and, when there is room, the site's registration number.
 */
export function Sidebar({ collapsed }: { collapsed: boolean }) {
  const active = activeNavHref(usePathname() ?? "/");
  const downloads = downloadEntries(buildSettings.objectStoreUrl, isApplePlatform());
  return (
    <Tooltip.Provider delayDuration={200}>
      <nav aria-label={Locale.A11y.MainNav} data-testid="navigation" data-collapsed={collapsed || undefined} className="flex h-full flex-col gap-1 overflow-y-auto overflow-x-hidden p-2">
        {NAV_ENTRIES.map((entry) => (
          <NavItem key={entry.href} entry={entry} active={entry.href === active} collapsed={collapsed} />
        ))}
        <div className="my-2 border-t border-black/10 dark:border-white/15" />
        {downloads.map((entry) => (
          <DownloadItem key={entry.title} entry={entry} collapsed={collapsed} />
        ))}
        {!collapsed && buildSettings.icpNumber && (
          <a
            href={buildSettings.icpUrl || undefined}
            target="_blank"
            rel="noreferrer"
            className="mt-auto hidden truncate px-3 pt-2 text-center text-[11px] opacity-70 hover:opacity-80 sm:block"
          >
            {buildSettings.icpNumber}
          </a>
        )}
      </nav>
    </Tooltip.Provider>
  );
}
