/**
 * Where emoji pictures come from: the Twemoji set (CC BY 4.0, see public/emoji/LICENSE.md),
 * 64 px, by unified code, served with the app itself so that no other host is asked.
 */
export const EMOJI_PICTURE_BASE = "/emoji/64/";

/** The picture of an emoji given as lower-case hexadecimal code points joined by "-". */
export function getEmojiUrl(unified: string): string {
  return `${EMOJI_PICTURE_BASE}${unified}.png`;
}
