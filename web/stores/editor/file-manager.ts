// The file manager's list: the media of the chosen folder, filtered by a fuzzy match on the
// names and sorted; choosing opens the picture in the editor.
import Fuse from "fuse.js";
import { create } from "zustand";
import { fetchMediaFile, fetchMedias, mediaThumbnailUrl, type MediaEntry, type MediaTab } from "@/clients/inpaint";
import { INPAINT_BASE_URL } from "@/lib/build-settings";
import type { FileManagerState } from "./defaults";
import { useEditorStore } from "./index";
import { ERROR_TITLE } from "./gallery";

export function arrangedMedia(list: MediaEntry[], state: Pick<FileManagerState, "searchText" | "sortBy" | "sortOrder">): MediaEntry[] {
  const found = state.searchText.trim()
    ? new Fuse(list, { keys: ["name"], threshold: 0.6, distance: 100 }).search(state.searchText).map((r) => r.item)
    : [...list];
  const key = state.sortBy;
  found.sort((a, b) => (key === "name" ? a.name.localeCompare(b.name) : a[key] - b[key]));
  if (state.sortOrder === "desc") found.reverse();
  return found;
}

interface FileManagerList {
  tab: MediaTab;
  list: MediaEntry[];
  shown: MediaEntry[];
  selected: number;
  scrollTop: number;
  error: string | null;
  load(tab: MediaTab): Promise<void>;
  arrange(state: FileManagerState): void;
  choose(index: number): Promise<void>;
  step(delta: number): Promise<void>;
}

export const useFileManagerStore = create<FileManagerList>()((set, get) => ({
  tab: "input",
  list: [],
  shown: [],
  selected: 0,
  scrollTop: 0,
  error: null,
  async load(tab) {
    set({ tab });
    try {
      set({ list: await fetchMedias(INPAINT_BASE_URL, tab), error: null });
    } catch (error) {
      set({ error: error instanceof Error ? error.message : String(error) });
    }
  },
  arrange: (state) => set({ shown: arrangedMedia(get().list, state) }),
  async choose(index) {
    const entry = get().shown[index];
    if (!entry) return;
    set({ selected: index });
    try {
      await useEditorStore.getState().setFile(await fetchMediaFile(INPAINT_BASE_URL, get().tab, entry.name));
    } catch (error) {
      useEditorStore.getState().notify(error instanceof Error ? error.message : String(error), { title: ERROR_TITLE, destructive: true });
    }
  },
  async step(delta) {
    const { shown, selected } = get();
    if (shown.length === 0) return;
    await get().choose(Math.min(Math.max(selected + delta, 0), shown.length - 1));
  },
}));

/** The address of a picture's thumbnail, 512 px wide. */
export function mediaThumbnail(tab: MediaTab, entry: Pick<MediaEntry, "name" | "width" | "height">): string {
  return mediaThumbnailUrl(INPAINT_BASE_URL, tab, entry.name, 512, Math.ceil((entry.height * 512) / entry.width));
}
