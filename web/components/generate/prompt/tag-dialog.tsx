"use client";

import { useEffect, useMemo, useState } from "react";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";
import { Modal } from "@/components/ui/modal";
import { isSelected, type TagEntry } from "@/lib/painting/tags";
import { cn } from "@/lib/utils";
import type { PaintingContent } from "@/stores/painting/content";
import { useTagSelection } from "@/stores/painting/tags";
import { chipClass } from "./tag-chip";

export const TAG_SEARCH_DELAY_MS = 300;
export const TAG_SEARCH_LIMIT = 200;

function TagButton({ tag, on, onClick }: { tag: TagEntry; on: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-pressed={on}
      title={tag.value}
      onClick={onClick}
      className={cn(chipClass, on && "border-primary bg-primary text-white hover:bg-primary/90")}
    >
      {tag.key}
    </button>
  );
}

/** "选择标签": category tabs with a row per sub-category, or the search's flat matches. */
export function TagDialog({ content, onDone, onClose }: { content: PaintingContent; onDone: (selected: TagEntry[]) => void; onClose: () => void }) {
  const selected = useTagSelection((s) => s.selected);
  const clickRow = useTagSelection((s) => s.clickRow);
  const clickChip = useTagSelection((s) => s.clickChip);
  const removeSelected = useTagSelection((s) => s.removeSelected);
  const [category, setCategory] = useState(content.dictionary[0]?.name ?? "");
  const [query, setQuery] = useState("");
  const [matches, setMatches] = useState<TagEntry[] | undefined>(undefined);

  useEffect(() => {
    if (query.trim() === "") {
      setMatches(undefined);
      return;
    }
    const timer = setTimeout(() => setMatches(content.search(query, TAG_SEARCH_LIMIT)), TAG_SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, content]);

  const shown = useMemo(() => content.dictionary.find((c) => c.name === category), [content, category]);

  return (
    <Modal title={Locale.Painting.Prompt.DialogTitle} onClose={onClose} className="max-w-[900px]">
      <div className="flex flex-col gap-3" data-testid="tag-dialog">
        <div className="flex flex-wrap items-center gap-1.5">
          {selected.map((tag) => (
            <button key={`${tag.category}/${tag.subCategory}/${tag.key}`} type="button" className={cn(chipClass, "bg-second")} onClick={() => removeSelected(tag)}>
              {tag.key} ×
            </button>
          ))}
          <IconButton variant="primary" className="ml-auto" text={Locale.Painting.Prompt.Done} onClick={() => onDone(selected)} />
        </div>
        <input
          type="search"
          value={query}
          placeholder={Locale.Painting.Prompt.Search}
          aria-label={Locale.Painting.Prompt.Search}
          onChange={(e) => setQuery(e.target.value)}
          className="w-full rounded-[10px] border border-black/10 bg-app-gray px-3 py-1.5 text-sm outline-none focus:border-primary dark:border-white/20"
        />
        {matches ? (
          <div className="flex flex-wrap gap-1.5" data-testid="tag-matches">
            {matches.length === 0 && <span className="text-sm opacity-70">{Locale.Painting.Prompt.NoMatch}</span>}
            {matches.map((tag) => (
              <TagButton key={`${tag.category}/${tag.subCategory}/${tag.key}`} tag={tag} on={isSelected(selected, tag)} onClick={() => clickChip(tag)} />
            ))}
          </div>
        ) : (
          <>
            <div role="tablist" className="flex flex-wrap gap-1 border-b border-black/10 pb-2 dark:border-white/15">
              {content.dictionary.map((c) => (
                <button
                  key={c.name}
                  type="button"
                  role="tab"
                  aria-selected={c.name === category}
                  onClick={() => setCategory(c.name)}
                  className={cn("cursor-pointer rounded-md px-2.5 py-1 text-sm hover:bg-hover", c.name === category && "bg-primary text-white hover:bg-primary")}
                >
                  {c.name}
                </button>
              ))}
            </div>
            <div className="flex flex-col gap-3" role="tabpanel">
              {shown?.subCategories.map((sub) => (
                <div key={sub.name} className="flex gap-3">
                  <div className="w-24 shrink-0 pt-0.5 text-xs font-medium opacity-70">{sub.name}</div>
                  <div className="flex flex-wrap gap-1.5">
                    {sub.tags.map(([key, value]) => {
                      const tag = { category: category, subCategory: sub.name, key, value };
                      return <TagButton key={key} tag={tag} on={isSelected(selected, tag)} onClick={() => clickRow(tag)} />;
                    })}
                  </div>
                </div>
              ))}
            </div>
          </>
        )}
      </div>
    </Modal>
  );
}
