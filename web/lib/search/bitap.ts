// Approximate (Bitap) search over a list, shared by the agent catalog and the prompt
// library. Fuse.js matches each field; how the field scores combine into a rank is ours,
// so that every list searches the same way:
//
// - a field scores from 0 (exact, at its start) to 1: the share of mismatched query
//   characters plus the match's distance from the field's start divided by 100; it
//   matches when the score is at most 0.6 (so an exact match starting past character 60
//   is no match);
// - an item matches when any field does; its score is the product of its matching
//   fields' scores, each raised to 1/√n, n being the number of space-separated words of
//   the field;
// - lowest score first, ties in list order, at most 200 results.
//
// Fuse's own multi-key scoring combines differently (it weighs each key by one over the
// number of keys, counts line breaks as word breaks, rounds the norm and floors an exact
// field at 0.001), which would rank differently; so Fuse indexes and matches every text
// on its own, and the texts' scores are combined here.
import Fuse from "fuse.js";

export const BITAP_THRESHOLD = 0.6;
export const BITAP_DISTANCE = 100;
export const MAX_SEARCH_RESULTS = 200;

/** How Fuse matches one text. */
export const BITAP_OPTIONS = {
  threshold: BITAP_THRESHOLD,
  distance: BITAP_DISTANCE,
  location: 0,
  ignoreLocation: false,
  isCaseSensitive: false,
} as const;

// Over the texts of a list: each text's own score, unsorted (the order is decided here).
const TEXT_INDEX_OPTIONS = {
  ...BITAP_OPTIONS,
  includeScore: true,
  ignoreFieldNorm: true,
  shouldSort: false,
} as const;

// Fuse reports a match that starts the field exactly as 0.001 (and a field equal to the
// query as 0). The smallest score of any other match is 1/100 (one character in) or 1/32
// (one miss in the longest pattern), so nothing else comes this low.
const FUSE_SCORE_FLOOR = 0.001;

/** One searched text of an item: a single text or several (such as an agent's prompts). */
export interface SearchField<T> {
  name: string;
  get: (item: T) => string | readonly string[] | null | undefined;
}

export interface SearchHit<T> {
  item: T;
  /** The item's position in the searched list. */
  refIndex: number;
  /** 0 (exact) to 1; lower is better. */
  score: number;
}

/** 1/√n for a text of n space-separated words (a text without any counts as one). */
export function fieldNorm(text: string): number {
  const words = text.split(" ").filter((word) => word.length > 0).length;
  return 1 / Math.sqrt(Math.max(1, words));
}

/** A Fuse score as ours: a match that starts the text exactly is 0. */
function ownScore(fuseScore: number): number {
  return fuseScore <= FUSE_SCORE_FLOOR ? 0 : fuseScore;
}

/** The score of one text, or undefined when it does not match. */
export function fieldScore(query: string, text: string): number | undefined {
  if (text.trim() === "") return undefined;
  const { isMatch, score } = Fuse.match(query, text, BITAP_OPTIONS);
  return isMatch ? ownScore(score) : undefined;
}

/** A search over a list; the index of its texts is built once, when the search is made. */
export class BitapSearch<T> {
  private readonly items: readonly T[];
  private readonly index: Fuse<string>;
  /** For each indexed text: the position of its item, and its norm. */
  private readonly owners: number[] = [];
  private readonly norms: number[] = [];

  constructor(items: readonly T[], fields: readonly SearchField<T>[]) {
    this.items = items.slice();
    const texts: string[] = [];
    this.items.forEach((item, position) => {
      for (const field of fields) {
        const value = field.get(item);
        const values = typeof value === "string" ? [value] : Array.isArray(value) ? value : [];
        for (const text of values) {
          if (typeof text !== "string" || text.trim() === "") continue;
          texts.push(text);
          this.owners.push(position);
          this.norms.push(fieldNorm(text));
        }
      }
    });
    this.index = new Fuse(texts, TEXT_INDEX_OPTIONS);
  }

  /** Best first; a blank query finds nothing. */
  search(query: string, limit: number = MAX_SEARCH_RESULTS): SearchHit<T>[] {
    if (query.trim() === "" || limit <= 0) return [];
    const scores = new Map<number, number>();
    for (const match of this.index.search(query)) {
      const owner = this.owners[match.refIndex];
      const score = Math.pow(ownScore(match.score ?? 1), this.norms[match.refIndex]);
      scores.set(owner, (scores.get(owner) ?? 1) * score);
    }
    const hits: SearchHit<T>[] = [...scores].map(([refIndex, score]) => ({ item: this.items[refIndex], refIndex, score }));
    hits.sort((a, b) => a.score - b.score || a.refIndex - b.refIndex);
    return hits.slice(0, limit);
  }
}
