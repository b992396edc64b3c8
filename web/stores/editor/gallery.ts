// The gallery dialog's list: the records of the chosen category (or of a search), the laid-out
// entries and the selected one. Choosing opens the picture in the editor.
import { create } from "zustand";
import {
  fetchGalleryPicture,
  galleryEntry,
  listGalleryImages,
  searchGalleryMedia,
  type GalleryEntry,
  type GalleryRecord,
} from "@/clients/gallery";
import { CHAT_BASE_URL, OBJECT_STORE_URL } from "@/lib/build-settings";
import { useEditorStore } from "./index";

/** The categories in their fixed order; the names are sent to the service. */
export const GALLERY_CATEGORIES = [
  "ancient_bg", "hanfu", "game", "food", "anime", "aigc", "little", "acg", "animal", "star",
  "love", "girl", "tech", "ink", "ink_transparent", "color", "plant", "transportation", "ancient_avatar", "other",
] as const;
export type GalleryCategory = (typeof GALLERY_CATEGORIES)[number];
export const FIRST_CATEGORY: GalleryCategory = "girl";
export const ERROR_TITLE = "Uh oh! Something went wrong.";

interface GalleryState {
  category: GalleryCategory;
  records: GalleryRecord[];
  entries: GalleryEntry[];
  selected: number;
  scrollTop: number;
  loadCategory(category: GalleryCategory): Promise<void>;
  /** The category's records, or those of a search when the text is not blank. */
  refreshEntries(searchText: string): Promise<void>;
  choose(index: number): Promise<void>;
  step(delta: number): Promise<void>;
}

function failed(error: unknown) {
  useEditorStore.getState().notify(error instanceof Error ? error.message : String(error), { title: ERROR_TITLE, destructive: true });
}

// Each refresh takes a number; an answer that comes after a later refresh began is dropped, so a
// slow search never replaces what the box asks for now.
let latestRefresh = 0;

export const useGalleryStore = create<GalleryState>()((set, get) => ({
  category: FIRST_CATEGORY,
  records: [],
  entries: [],
  selected: 0,
  scrollTop: 0,
  async loadCategory(category) {
    set({ category });
    try {
      const records = await listGalleryImages(CHAT_BASE_URL, category);
      if (get().category === category) set({ records });
    } catch (error) {
      failed(error);
    }
  },
  async refreshEntries(searchText) {
    const mine = ++latestRefresh;
    try {
      const records = searchText.trim() ? await searchGalleryMedia(CHAT_BASE_URL, searchText) : get().records;
      if (mine === latestRefresh) set({ entries: records.map((r) => galleryEntry(OBJECT_STORE_URL, r)) });
    } catch (error) {
      if (mine === latestRefresh) failed(error);
    }
  },
  async choose(index) {
    const entry = get().entries[index];
    if (!entry) return;
    set({ selected: index });
    try {
      await useEditorStore.getState().setFile(await fetchGalleryPicture(entry));
    } catch (error) {
      useEditorStore.getState().notify(error instanceof Error ? error.message : String(error), { destructive: true });
    }
  },
  async step(delta) {
    const { entries, selected } = get();
    if (entries.length === 0) return;
    await get().choose(Math.min(Math.max(selected + delta, 0), entries.length - 1));
  },
}));
