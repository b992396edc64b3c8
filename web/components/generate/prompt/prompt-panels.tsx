"use client";

import { ChevronDown, ChevronUp, Dices, Tags } from "lucide-react";
import { useEffect, useState } from "react";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";
import { isRandomPrompt, promptFromTags, randomPrompt, randomTags, type TagEntry } from "@/lib/painting/tags";
import type { PaintingPrompt } from "@/lib/painting/types";
import { cn } from "@/lib/utils";
import type { PaintingContent } from "@/stores/painting/content";
import { usePainting } from "@/stores/painting";
import { useTagSelection } from "@/stores/painting/tags";
import { TagChip } from "./tag-chip";
import { TagDialog } from "./tag-dialog";

type Tab = "tags" | "text";

function usePromptWriter(index: number) {
  const input = usePainting((s) => s.inputs[s.currentInputID]);
  const updateCurrent = usePainting((s) => s.updateCurrent);
  return (patch: Partial<PaintingPrompt>) => {
    if (!input) return;
    updateCurrent({ prompts: input.prompts.map((p, i) => (i === index ? { ...p, ...patch } : p)) });
  };
}

function PromptPanel({
  prompt,
  index,
  title,
  content,
  showHeader,
  negativeHidden,
  onToggleNegative,
}: {
  prompt: PaintingPrompt;
  index: number;
  title: string;
  content: PaintingContent;
  showHeader: boolean;
  negativeHidden: boolean;
  onToggleNegative: () => void;
}) {
  const positive = prompt.weight > 0;
  const [tab, setTab] = useState<Tab>("tags");
  const [open, setOpen] = useState(positive);
  const inputId = usePainting((s) => s.currentInputID);
  const write = usePromptWriter(index);
  const selected = useTagSelection((s) => s.selected);
  const openTags = useTagSelection((s) => s.openTags && s.tagsFor === index);
  const setOpenTags = useTagSelection((s) => s.setOpenTags);

  const writeTags = (tags: TagEntry[]) => {
    const result = promptFromTags(tags);
    if (result) write(result);
  };
  const pickRandomTags = () => {
    const picked = randomTags(content.dictionary);
    useTagSelection.getState().setSelected(picked, inputId);
    writeTags(picked);
  };

  // A tags tab with nothing selected fills itself with random tags, so a fresh screen
  // opens with five of them instead of the random text.
  useEffect(() => {
    if (positive && tab === "tags" && useTagSelection.getState().selected.length === 0) pickRandomTags();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [positive, tab]);

  return (
    <section className="rounded-[10px] border border-black/10 dark:border-white/15" data-testid={positive ? "positive-prompt" : "negative-prompt"}>
      {showHeader && (
        <div className="flex items-center gap-2 px-3 pt-2 text-sm font-medium">
          <span>{title}</span>
          <button
            type="button"
            className="ml-auto cursor-pointer rounded p-0.5 hover:bg-hover"
            aria-label={positive ? Locale.Painting.Prompt.ToggleNegative : title}
            aria-expanded={positive ? !negativeHidden : open}
            onClick={() => (positive ? onToggleNegative() : setOpen((o) => !o))}
          >
            {(positive ? negativeHidden : !open) ? <ChevronDown size={16} /> : <ChevronUp size={16} />}
          </button>
        </div>
      )}
      {open && (
        <div className="flex flex-col gap-2 p-3">
          <div className="flex items-center gap-1">
            <div className="flex items-center gap-1" role="tablist">
              {(["tags", "text"] as const).map((t) => (
                <button
                  key={t}
                  type="button"
                  role="tab"
                  aria-selected={tab === t}
                  onClick={() => setTab(t)}
                  className={cn("cursor-pointer rounded-md px-2.5 py-1 text-xs hover:bg-hover", tab === t && "bg-second font-medium text-primary")}
                >
                  {t === "tags" ? Locale.Painting.Prompt.Tags : Locale.Painting.Prompt.Text}
                </button>
              ))}
            </div>
            {positive && (
              <button
                type="button"
                title={Locale.Painting.Prompt.Random}
                aria-label={Locale.Painting.Prompt.Random}
                className="ml-auto cursor-pointer rounded-md p-1 hover:bg-hover"
                onClick={() => (tab === "text" ? write({ text: randomPrompt(content.randomPrompts), tags: undefined }) : pickRandomTags())}
              >
                <Dices size={16} />
              </button>
            )}
          </div>
          {tab === "text" ? (
            <textarea
              value={prompt.text}
              rows={3}
              placeholder={positive ? Locale.Painting.Prompt.Placeholder : Locale.Painting.Prompt.NegativePlaceholder}
              aria-label={title}
              onChange={(e) => {
                e.target.style.height = "auto";
                e.target.style.height = `${e.target.scrollHeight}px`;
                write({ text: e.target.value, tags: undefined });
              }}
              onFocus={(e) => {
                const field = e.target;
                if (isRandomPrompt(content.randomPrompts, field.value)) field.select();
                else requestAnimationFrame(() => field.setSelectionRange(field.value.length, field.value.length));
              }}
              className="min-h-16 w-full resize-none rounded-[10px] border border-black/10 bg-app-gray p-2 text-sm outline-none focus:border-primary dark:border-white/20"
            />
          ) : (
            <div className="flex flex-col gap-2">
              <div className="flex flex-wrap gap-1.5" data-testid="selected-tags">
                {selected.map((tag) => (
                  <TagChip
                    key={`${tag.category}/${tag.subCategory}/${tag.key}`}
                    tag={tag}
                    entries={content.entries}
                    selected={selected}
                    onPick={(picked) => writeTags(useTagSelection.getState().clickChip(picked, inputId))}
                  />
                ))}
              </div>
              <IconButton bordered icon={<Tags size={14} />} text={Locale.Painting.Prompt.ByTags} onClick={() => setOpenTags(true, index)} />
            </div>
          )}
        </div>
      )}
      {openTags && tab === "tags" && (
        <TagDialog
          content={content}
          onClose={() => setOpenTags(false)}
          onDone={(tags) => {
            setOpenTags(false);
            writeTags(tags);
          }}
        />
      )}
    </section>
  );
}

/** One panel per prompt of the current input; negative ones stay hidden until asked for. */
export function PromptPanels({ content }: { content: PaintingContent }) {
  const prompts = usePainting((s) => s.inputs[s.currentInputID]?.prompts) ?? [];
  const [negativeHidden, setNegativeHidden] = useState(true);
  const positives = prompts.filter((p) => p.weight > 0).length;
  return (
    <div className="flex flex-col gap-2">
      {prompts.map((prompt, index) => {
        if (prompt.weight < 0 && negativeHidden) return null;
        const title =
          prompt.weight < 0 ? Locale.Painting.Prompt.Negative : positives === 1 ? Locale.Painting.Prompt.Positive : Locale.Painting.Prompt.Numbered(index + 1);
        return (
          <PromptPanel
            key={index}
            prompt={prompt}
            index={index}
            title={title}
            content={content}
            showHeader={prompts.length > 1}
            negativeHidden={negativeHidden}
            onToggleNegative={() => setNegativeHidden((h) => !h)}
          />
        );
      })}
    </div>
  );
}
