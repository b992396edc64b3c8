// The screen's one set of selected tags and the tag dialog's open state.
import { create } from "zustand";
import { applyChipRule, applyRowRule, type TagEntry } from "@/lib/painting/tags";

interface TagSelectionState {
  openTags: boolean;
  /** The prompt (its index in the input) whose button opened the dialog: "完成" fills that one. */
  tagsFor: number;
  selected: TagEntry[];
  /** The input the last chip change went to. */
  inputId: string;
  /** Per dialog row (category/sub-category), the tag last clicked in it. */
  rowMemory: Record<string, TagEntry | undefined>;
  setOpenTags(open: boolean, promptIndex?: number): void;
  setSelected(selected: TagEntry[], inputId?: string): void;
  clickChip(tag: TagEntry, inputId?: string): TagEntry[];
  clickRow(tag: TagEntry): TagEntry[];
  removeSelected(tag: TagEntry): void;
}

export function rowKey(tag: Pick<TagEntry, "category" | "subCategory">): string {
  return `${tag.category}/${tag.subCategory}`;
}

export const useTagSelection = create<TagSelectionState>((set, get) => ({
  openTags: false,
  tagsFor: 0,
  selected: [],
  inputId: "",
  rowMemory: {},
  setOpenTags: (openTags, promptIndex) => set((s) => ({ openTags, tagsFor: promptIndex ?? s.tagsFor })),
  setSelected: (selected, inputId) => set((s) => ({ selected, inputId: inputId ?? s.inputId })),
  clickChip(tag, inputId) {
    const selected = applyChipRule(get().selected, tag);
    set((s) => ({ selected, inputId: inputId ?? s.inputId }));
    return selected;
  },
  clickRow(tag) {
    const key = rowKey(tag);
    const result = applyRowRule(get().selected, get().rowMemory[key], tag);
    set((s) => ({ selected: result.selected, rowMemory: { ...s.rowMemory, [key]: result.remembered } }));
    return result.selected;
  },
  removeSelected: (tag) =>
    set((s) => ({
      selected: s.selected.filter((e) => !(e.category === tag.category && e.subCategory === tag.subCategory && e.key === tag.key)),
    })),
}));
