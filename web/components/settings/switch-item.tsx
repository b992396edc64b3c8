"use client";

import type { ReactNode } from "react";
import { ListItem } from "@/components/ui/list";
import { cn } from "@/lib/utils";

/** An on/off switch; Space and Enter toggle it like any button. */
export function Switch({
  checked,
  onCheckedChange,
  label,
  testId,
}: {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  label: string;
  testId?: string;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      data-testid={testId}
      onClick={() => onCheckedChange(!checked)}
      className={cn(
        "relative inline-flex h-6 w-11 shrink-0 cursor-pointer items-center rounded-full transition-colors outline-none focus-visible:ring-2 focus-visible:ring-primary",
        checked ? "bg-primary" : "bg-black/20 dark:bg-white/25",
      )}
    >
      <span
        aria-hidden
        className={cn(
          "inline-block size-5 rounded-full bg-white shadow transition-transform",
          checked ? "translate-x-[22px]" : "translate-x-[2px]",
        )}
      />
    </button>
  );
}

/** A list row with a title, a subtitle and a switch. */
export function SwitchItem({
  title,
  subTitle,
  checked,
  onCheckedChange,
  testId,
}: {
  title: string;
  subTitle?: ReactNode;
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  testId?: string;
}) {
  return (
    <ListItem title={title} subTitle={subTitle}>
      <Switch checked={checked} onCheckedChange={onCheckedChange} label={title} testId={testId} />
    </ListItem>
  );
}
