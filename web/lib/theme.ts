import { getCSSVar } from "./css";

export type ThemeSetting = "auto" | "dark" | "light";
/** The theme provider's own names: "system" is the setting's "auto". */
export type ProviderTheme = "system" | "dark" | "light";

export const DARK_THEME_COLOR = "#151515";
export const LIGHT_THEME_COLOR = "#fafafa";

export function toProviderTheme(theme: ThemeSetting): ProviderTheme {
  return theme === "auto" ? "system" : theme;
}

export function toThemeSetting(theme: string | undefined): ThemeSetting {
  return theme === "dark" || theme === "light" ? theme : "auto";
}

/**
 * Puts the theme setting on the page: a "dark" or "light" class on the body
 * (none for "auto", where the system decides) and the matching browser chrome
 * colours in the two theme-color meta elements.
 */
export function applyTheme(theme: ThemeSetting): void {
  document.body.classList.remove("light", "dark");
  if (theme === "dark") document.body.classList.add("dark");
  else if (theme === "light") document.body.classList.add("light");

  const metaDark = document.querySelector('meta[name="theme-color"][media*="dark"]');
  const metaLight = document.querySelector('meta[name="theme-color"][media*="light"]');
  if (theme === "auto") {
    metaDark?.setAttribute("content", DARK_THEME_COLOR);
    metaLight?.setAttribute("content", LIGHT_THEME_COLOR);
  } else {
    const themeColor = getCSSVar("--theme-color");
    metaDark?.setAttribute("content", themeColor);
    metaLight?.setAttribute("content", themeColor);
  }
}
