/** Where emoji pictures come from: the Apple-style set, 64 px, by unified code. */
export const EMOJI_PICTURE_BASE = "https://cdn.jsdelivr.net/npm/emoji-datasource-apple/img/apple/64/";

/** The picture of an emoji given as lower-case hexadecimal code points joined by "-". */
export function getEmojiUrl(unified: string): string {
  return `${EMOJI_PICTURE_BASE}${unified}.png`;
}
