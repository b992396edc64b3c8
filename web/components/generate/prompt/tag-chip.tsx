"use client";

import * as Menu from "@radix-ui/react-dropdown-menu";
import { Check } from "lucide-react";
import { isSelected, tagsOfSubCategory, type TagEntry } from "@/lib/painting/tags";
import { cn } from "@/lib/utils";

export const chipClass =
  "inline-flex cursor-pointer items-center gap-1 rounded-full border border-black/10 px-2.5 py-0.5 text-xs hover:bg-hover dark:border-white/20";

/** A selected tag; its menu lists every tag of its sub-category. */
export function TagChip({
  tag,
  entries,
  selected,
  onPick,
}: {
  tag: TagEntry;
  entries: TagEntry[];
  selected: TagEntry[];
  onPick: (tag: TagEntry) => void;
}) {
  return (
    <Menu.Root>
      <Menu.Trigger className={cn(chipClass, "bg-second")} title={tag.value}>
        {tag.key}
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Content
          align="start"
          className="z-[10001] max-h-[50vh] min-w-40 overflow-y-auto rounded-[10px] border border-black/10 bg-app-white p-1 text-sm text-app-black shadow-[var(--card-shadow)] dark:border-white/20"
        >
          <Menu.Label className="px-2 py-1 text-xs opacity-70">{`${tag.category} > ${tag.subCategory}`}</Menu.Label>
          {tagsOfSubCategory(entries, tag).map((option) => (
            <Menu.Item
              key={option.key}
              onSelect={() => onPick(option)}
              className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1 outline-none data-[highlighted]:bg-hover"
            >
              <span className="w-4">{isSelected(selected, option) && <Check size={14} />}</span>
              {option.key}
            </Menu.Item>
          ))}
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}
