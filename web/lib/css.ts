/** The trimmed computed value of a CSS custom property on the page body. */
export function getCSSVar(name: string): string {
  return getComputedStyle(document.body).getPropertyValue(name).trim();
}
