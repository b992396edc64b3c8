// The tag dictionary and the random prompt list, loaded once (a separate chunk) the first
// time the painting screen needs them, and flattened once for search and menus.
import { parseRandomPrompts, parseTagDictionary } from "@/lib/painting/content-shape";
import { BitapSearch } from "@/lib/search/bitap";
import { flattenDictionary, type TagCategory, type TagEntry } from "@/lib/painting/tags";

/** Tag search looks at the label, the words, the category and the sub-category. */
const TAG_FIELDS = [
  { name: "key", get: (tag: TagEntry) => tag.key },
  { name: "value", get: (tag: TagEntry) => tag.value },
  { name: "category", get: (tag: TagEntry) => tag.category },
  { name: "subCategory", get: (tag: TagEntry) => tag.subCategory },
];

export interface PaintingContent {
  dictionary: TagCategory[];
  /** Every tag with its category and sub-category, in dictionary order. */
  entries: TagEntry[];
  randomPrompts: string[];
  /** The search index, built the first time someone searches. */
  search(query: string, limit: number): TagEntry[];
}

export type ContentImporter = () => Promise<[unknown, unknown]>;

const importFiles: ContentImporter = () =>
  Promise.all([
    import("@/data/painting/tag-dictionary.json").then((m) => m.default),
    import("@/data/painting/random-prompts.json").then((m) => m.default),
  ]);

export function createContentLoader(importer: ContentImporter) {
  let loading: Promise<PaintingContent> | undefined;
  let loaded: PaintingContent | undefined;
  return {
    load(): Promise<PaintingContent> {
      loading ??= importer().then(([dictionary, prompts]) => {
        const parsed = parseTagDictionary(dictionary);
        const entries = flattenDictionary(parsed);
        let index: BitapSearch<TagEntry> | undefined;
        loaded = {
          dictionary: parsed,
          entries,
          randomPrompts: parseRandomPrompts(prompts),
          search(query, limit) {
            index ??= new BitapSearch(entries, TAG_FIELDS);
            return index.search(query, limit).map((hit) => hit.item);
          },
        };
        return loaded;
      });
      // A failed load may be tried again.
      loading.catch(() => (loading = undefined));
      return loading;
    },
    /** The content once loaded, for code that runs after the screen has it. */
    get current(): PaintingContent | undefined {
      return loaded;
    },
  };
}

export const paintingContent = createContentLoader(importFiles);
