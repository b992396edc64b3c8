// Accessibility checks shared by the browser tests: axe-core's WCAG 2.1 A and AA rules run
// inside the page, the theme a page starts in, and where the keyboard focus sits.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

export const WCAG_21_AA = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"];
export const THEMES = ["light", "dark"];

/** Local storage that starts a page in this theme (the provider's key and the setting). */
export function themeStorage(theme) {
  return { theme, "app-config": JSON.stringify({ state: { theme }, version: 3.8 }) };
}

/**
 * The serious and critical WCAG 2.1 A/AA violations on the page as it stands, one entry per
 * rule with the offending elements' selectors. Finite animations are finished first, so a
 * dialog sliding in is measured at its final colours.
 */
export async function axeFindings(page) {
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: AXE_SOURCE });
  const violations = await page.evaluate(
    (tags) =>
      window.axe
        .run(document, { runOnly: { type: "tag", values: tags }, resultTypes: ["violations"] })
        .then((r) => r.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => ({ target: n.target.join(" "), summary: n.failureSummary })) }))),
    WCAG_21_AA,
  );
  return violations.filter((v) => v.impact === "serious" || v.impact === "critical");
}

/** One line per finding, readable in a failed test's message. */
export function describeFindings(findings) {
  return findings
    .map((f) => `${f.id} (${f.impact}, ${f.nodes.length}): ${f.nodes.slice(0, 4).map((n) => `${n.target} — ${n.summary.split("\n").slice(1, 2).join("").trim()}`).join("; ")}`)
    .join("\n");
}

/** A short description of the focused element (tag, name, test id). */
export function focusedElement(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return null;
    const name = el.getAttribute("aria-label") || el.textContent?.trim().slice(0, 40) || el.getAttribute("placeholder") || "";
    return { tag: el.tagName.toLowerCase(), name, testId: el.closest("[data-testid]")?.getAttribute("data-testid") ?? null };
  });
}

/**
 * Whether the focused element looks focused: its outline, ring (box shadow), border or
 * background, or those of the two boxes around it, differ from how they look unfocused.
 * Transitions are finished before each reading.
 */
export function focusIsVisible(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return false;
    // A field may show its focus on the box around it (a focus-within border or ring).
    const boxes = [el, el.parentElement, el.parentElement?.parentElement].filter(Boolean);
    const look = () =>
      boxes
        .map((box) => {
          for (const a of box.getAnimations()) a.finish();
          const s = getComputedStyle(box);
          const outline = s.outlineStyle !== "none" && parseFloat(s.outlineWidth) > 0 && !/rgba\([^)]*,\s*0\)|transparent/.test(s.outlineColor);
          return [outline ? `${s.outlineColor} ${s.outlineWidth}` : "", s.boxShadow, s.borderColor, s.backgroundColor].join("|");
        })
        .join("/");
    const focused = look();
    el.blur();
    const unfocused = look();
    el.focus();
    return focused !== unfocused;
  });
}

/**
 * Presses Tab (or `key`) until `matches(focused)` holds, checking at every stop that the
 * focus is visible; the stops walked, in order (none when the focus is there already).
 * Fails after `limit` presses.
 */
export async function tabTo(page, matches, { limit = 60, key = "Tab" } = {}) {
  const stops = [];
  const start = await focusedElement(page);
  if (start && matches(start)) return stops;
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press(key);
    const focused = await focusedElement(page);
    stops.push(focused);
    if (focused && !(await focusIsVisible(page))) throw new Error(`no visible focus on ${JSON.stringify(focused)}`);
    if (focused && matches(focused)) return stops;
  }
  throw new Error(`${limit} presses of ${key} never reached the control; stops: ${JSON.stringify(stops.slice(-12))}`);
}
