// How a reply that grows while it streams is cut into pieces for read-aloud. Lengths and
// offsets count UTF-16 code units, as JavaScript strings do (one per Chinese character).

/** A segment is cut once this many characters wait. */
export const MAX_TEXT_LEN = 300;
/** A cut segment holds at most this many characters. */
export const CUT_LEN = MAX_TEXT_LEN - 20;

export interface Cut {
  segment: string;
  offset: number;
}

/**
 * The next segment of `plain` from `offset` when at least MAX_TEXT_LEN characters wait: it
 * ends at offset + CUT_LEN, or at the last newline at or before that point when one lies after
 * the offset (the newline starts the next segment).
 */
export function nextCut(plain: string, offset: number): Cut | undefined {
  if (plain.length - offset < MAX_TEXT_LEN) return undefined;
  let cut = offset + CUT_LEN;
  const newline = plain.lastIndexOf("\n", cut);
  if (newline > offset) cut = newline;
  return { segment: plain.slice(offset, cut), offset: cut };
}

/** While the reply streams: at most one segment per update. */
export function segmentsWhileStreaming(plain: string, offset: number): { segments: string[]; offset: number } {
  const cut = nextCut(plain, offset);
  return cut ? { segments: [cut.segment], offset: cut.offset } : { segments: [], offset };
}

/** When the reply is complete: every remaining cut, then the rest. */
export function segmentsAtFinish(plain: string, offset: number): { segments: string[]; offset: number } {
  const segments: string[] = [];
  for (let cut = nextCut(plain, offset); cut; cut = nextCut(plain, offset)) {
    segments.push(cut.segment);
    offset = cut.offset;
  }
  if (offset < plain.length) segments.push(plain.slice(offset));
  return { segments, offset: plain.length };
}
