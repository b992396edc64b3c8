// The tag dictionary and the rules by which tags are picked into a prompt.

/** A tag as stored: [Chinese label, English prompt words]. */
export type StoredTag = [string, string];

export interface TagSubCategory {
  name: string;
  tags: StoredTag[];
}

export interface TagCategory {
  name: string;
  subCategories: TagSubCategory[];
}

/** One tag with where it sits in the dictionary. */
export interface TagEntry {
  category: string;
  subCategory: string;
  /** The Chinese label the user sees. */
  key: string;
  /** The prompt words that go into the request, exactly as stored. */
  value: string;
}

/** The sub-categories a fresh screen's random tags come from, in order. */
export const RANDOM_TAG_SOURCES: [string, string][] = [
  ["人物", "人设"],
  ["套装", "Muggle"],
  ["发型", "头发颜色"],
  ["动作", "热门动作"],
  ["表情", "正面的表情"],
];

export function flattenDictionary(dictionary: TagCategory[]): TagEntry[] {
  return dictionary.flatMap((category) =>
    category.subCategories.flatMap((sub) =>
      sub.tags.map(([key, value]) => ({ category: category.name, subCategory: sub.name, key, value })),
    ),
  );
}

export function sameSubCategory(a: TagEntry, b: TagEntry): boolean {
  return a.category === b.category && a.subCategory === b.subCategory;
}

export function sameTag(a: TagEntry, b: TagEntry): boolean {
  return sameSubCategory(a, b) && a.key === b.key;
}

export function isSelected(selected: TagEntry[], tag: TagEntry): boolean {
  return selected.some((entry) => sameTag(entry, tag));
}

/**
 * A click on a chip's menu or a search result: a selected tag leaves together with every
 * tag of its label or sub-category; a tag whose sub-category is taken replaces the first
 * tag of it in place; anything else is appended.
 */
export function applyChipRule(selected: TagEntry[], tag: TagEntry): TagEntry[] {
  if (isSelected(selected, tag)) {
    return selected.filter((entry) => entry.key !== tag.key && !sameSubCategory(entry, tag));
  }
  const index = selected.findIndex((entry) => sameSubCategory(entry, tag));
  if (index >= 0) return selected.map((entry, i) => (i === index ? tag : entry));
  return [...selected, tag];
}

/**
 * A click in a row of the tag dialog. The row remembers its last clicked tag: clicking
 * another one first takes the remembered tag out, then the clicked tag toggles.
 */
export function applyRowRule(
  selected: TagEntry[],
  remembered: TagEntry | undefined,
  tag: TagEntry,
): { selected: TagEntry[]; remembered: TagEntry | undefined } {
  let next = selected;
  if (remembered && !sameTag(remembered, tag)) next = next.filter((entry) => !sameTag(entry, remembered));
  if (isSelected(next, tag)) return { selected: next.filter((entry) => !sameTag(entry, tag)), remembered: undefined };
  return { selected: [...next, tag], remembered: tag };
}

/** One tag drawn from each of the random sources that the dictionary has. */
export function randomTags(dictionary: TagCategory[], random: () => number = Math.random): TagEntry[] {
  const picked: TagEntry[] = [];
  for (const [categoryName, subName] of RANDOM_TAG_SOURCES) {
    const sub = dictionary.find((c) => c.name === categoryName)?.subCategories.find((s) => s.name === subName);
    if (!sub || sub.tags.length === 0) continue;
    const [key, value] = sub.tags[Math.floor(random() * sub.tags.length)];
    picked.push({ category: categoryName, subCategory: subName, key, value });
  }
  return picked;
}

/** What a tag change writes into a prompt; null when the tags carry no words. */
export function promptFromTags(selected: TagEntry[]): { text: string; tags: string[] } | null {
  const text = selected.map((tag) => tag.value).join(",");
  if (text === "") return null;
  return { text, tags: selected.map((tag) => tag.key) };
}

/** Every tag of a sub-category, for a chip's menu. */
export function tagsOfSubCategory(entries: TagEntry[], tag: TagEntry): TagEntry[] {
  return entries.filter((entry) => sameSubCategory(entry, tag));
}

export function randomPrompt(list: string[], random: () => number = Math.random): string {
  if (list.length === 0) return "";
  return list[Math.floor(random() * list.length)];
}

export function isRandomPrompt(list: string[], text: string): boolean {
  return text !== "" && list.includes(text);
}
