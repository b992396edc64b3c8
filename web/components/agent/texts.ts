// Catalog texts that the shared locale tables do not have (yet); the rest come from
// `Locale.Mask`. The accessible name of the tab bar is fixed and not translated.
import { getLang } from "@/locales";

const TEXTS = {
  cn: { Search: "搜索智能助理", Home: "智能助理", None: "无" },
  en: { Search: "Search agents", Home: "Agents", None: "None" },
} as const;

export const CatalogText = TEXTS[getLang()];

export const TABS_ACCESSIBLE_NAME = "assitant tabs";
