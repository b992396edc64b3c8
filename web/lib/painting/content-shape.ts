import type { TagCategory } from "./tags";

// The content files are read as plain JSON; a file of the wrong shape stops the screen
// with a clear message instead of half-working.

function fail(what: string): never {
  throw new Error(`painting content: ${what}`);
}

export function parseTagDictionary(value: unknown): TagCategory[] {
  if (!Array.isArray(value)) fail("the tag dictionary is not a list");
  return value.map((category, c) => {
    if (typeof category?.name !== "string" || !Array.isArray(category.subCategories)) fail(`category ${c} has no name or sub-categories`);
    return {
      name: category.name,
      subCategories: category.subCategories.map((sub: { name?: unknown; tags?: unknown }, s: number) => {
        if (typeof sub?.name !== "string" || !Array.isArray(sub.tags)) fail(`sub-category ${c}.${s} has no name or tags`);
        for (const tag of sub.tags) {
          if (!Array.isArray(tag) || tag.length !== 2 || typeof tag[0] !== "string" || typeof tag[1] !== "string") {
            fail(`a tag of ${category.name}/${sub.name} is not a [label, words] pair`);
          }
        }
        return { name: sub.name, tags: sub.tags as [string, string][] };
      }),
    };
  });
}

export function parseRandomPrompts(value: unknown): string[] {
  if (!Array.isArray(value) || value.some((entry) => typeof entry !== "string")) fail("the random prompt list is not a list of texts");
  return value as string[];
}
