import { getLang, type Lang } from "@/locales";

export interface SettingsTexts {
  SendKeyPlaceholder: string;
  FontSizePlaceholder: string;
  LogoutFailed: string;
}

// Texts of this screen that the shared locale table does not carry. The Chinese
// placeholders are the product's own wording; English follows the chosen language.
const TEXTS: Record<Lang, SettingsTexts> = {
  cn: {
    SendKeyPlaceholder: "选择快捷键",
    FontSizePlaceholder: "选择字体大小",
    LogoutFailed: "登出失败，请稍后再试",
  },
  en: {
    SendKeyPlaceholder: "Choose a send key",
    FontSizePlaceholder: "Choose a font size",
    LogoutFailed: "Could not log out, please try again later",
  },
};

/** This screen's extra texts in the language chosen when the scripts loaded. */
export const SettingsText: SettingsTexts = TEXTS[getLang()];
