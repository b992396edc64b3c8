// The language a synthesis voice speaks: the English voices by name, every other one Chinese.
import type { ReadingLanguage } from "./tex-words";

const ENGLISH_VOICES = new Set(["harry", "abby", "andy", "eric", "emily", "luna", "luca", "wendy", "william", "olivia"]);

export function readingLanguage(voice: string): ReadingLanguage {
  return ENGLISH_VOICES.has(voice) ? "en" : "zh";
}
