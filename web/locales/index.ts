import cn, { type LocaleType } from "./cn";
import en from "./en";
import { getLang, type Lang } from "./lang";
import { mergeLocale } from "./merge";

export type { LocaleType } from "./cn";
export type { Lang } from "./lang";
export { ALL_LANGS, getLang, getISOLang } from "./lang";
export { mergeLocale } from "./merge";

export const LOCALES: Record<Lang, LocaleType> = { cn, en };

/** The table of one language, laid over the Chinese base. */
export function localeFor(lang: Lang): LocaleType {
  return mergeLocale(cn, LOCALES[lang]);
}

/** The interface texts in the language chosen when the scripts loaded. */
const Locale: LocaleType = localeFor(getLang());

export default Locale;
