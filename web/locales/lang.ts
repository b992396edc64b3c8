export const ALL_LANGS = ["cn", "en"] as const;
export type Lang = (typeof ALL_LANGS)[number];

const LANG_KEY = "lang";

function isLang(value: unknown): value is Lang {
  return ALL_LANGS.includes(value as Lang);
}

/**
 * The interface language: the stored choice, else the first language code the
 * browser language contains, else Chinese. Any failure to read (no storage, a
 * storage that throws, no navigator during the static export) also means Chinese.
 */
export function getLang(): Lang {
  try {
    const saved = localStorage.getItem(LANG_KEY);
    if (isLang(saved)) return saved;
    const browserLang = (navigator.language ?? "").toLowerCase();
    for (const lang of ALL_LANGS) {
      if (browserLang.includes(lang)) return lang;
    }
  } catch {
    // fall through to the default
  }
  return "cn";
}

/** The BCP 47 tag for the document's `lang` attribute. */
export function getISOLang(lang: string = getLang()): string {
  const isoLangs: Record<string, string> = { cn: "zh-Hans", tw: "zh-Hant" };
  return isoLangs[lang] ?? lang;
}

/** Sets the document's `lang` attribute to the interface language when it differs. */
export function applyDocumentLang(root: HTMLElement = document.documentElement): void {
  const lang = getISOLang();
  if (root.lang !== lang) root.lang = lang;
}
