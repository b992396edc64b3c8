// A still picture of an element as an SVG image: a copy of its nodes inside a foreignObject,
// styled by the page's own style sheets, with the web fonts and pictures it shows embedded as
// data addresses (an SVG image loads nothing from outside).
//
// The copy keeps its classes and is styled by the same rules as the page, so no computed style
// is copied node by node; what the element inherits from its ancestors is set once on a wrapper.

import { embeddedResource } from "@/stores/resources";

/** Stands in for a picture that cannot be fetched (an emoji set offline), so the rest still renders. */
export const EMPTY_PICTURE = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

/**
 * Pictures that cannot be drawn into the PNG are left out: a reply may carry any address
 * (script addresses, SVG data), and one such picture would fail the whole card. A web
 * picture that is still loading (lazy avatars further down) is fetched; one that failed is not.
 */
export function drawable(node: Node): boolean {
  if (!(node instanceof HTMLImageElement)) return true;
  const src = node.getAttribute("src") ?? "";
  if (/^data:image\/(png|jpe?g|gif|webp);/i.test(src)) return true;
  try {
    const url = new URL(src, window.location.href);
    const web = url.protocol === "http:" || url.protocol === "https:" || url.protocol === "blob:";
    return web && !(node.complete && node.naturalWidth === 0);
  } catch {
    return false;
  }
}

// Inherited properties the element takes from its ancestors (the html and body rules).
const INHERITED = [
  "color",
  "font-family",
  "font-size",
  "font-style",
  "font-weight",
  "font-variant",
  "font-feature-settings",
  "font-variation-settings",
  "line-height",
  "letter-spacing",
  "word-spacing",
  "text-align",
  "text-indent",
  "text-transform",
  "text-rendering",
  "white-space",
  "word-break",
  "overflow-wrap",
  "hyphens",
  "direction",
  "tab-size",
  "-webkit-font-smoothing",
  "-webkit-text-size-adjust",
];

const unquote = (family: string) => family.trim().replace(/^["']|["']$/g, "");
const faceKey = (family: string, style: string, weight: string) => `${unquote(family)}|${style || "normal"}|${weight || "normal"}`;

/** The page's font faces that have been loaded, i.e. that something on the page shows. */
function loadedFaces(): Set<string> {
  const faces = new Set<string>();
  document.fonts.forEach((face) => {
    if (face.status === "loaded") faces.add(faceKey(face.family, face.style, face.weight));
  });
  return faces;
}

/** A font face rule with its first source embedded, or "" when the face is not in use. */
async function embeddedFace(rule: CSSFontFaceRule, base: string, used: Set<string>): Promise<string> {
  const style = rule.style;
  const key = faceKey(style.getPropertyValue("font-family"), style.getPropertyValue("font-style"), style.getPropertyValue("font-weight"));
  if (!used.has(key)) return "";
  const source = /url\(\s*["']?([^"')]+)["']?\s*\)\s*(format\([^)]*\))?/.exec(style.getPropertyValue("src"));
  if (!source) return "";
  try {
    const data = await embeddedResource(new URL(source[1], base).href);
    const descriptors = [...style]
      .filter((name) => name !== "src")
      .map((name) => `${name}:${style.getPropertyValue(name)}`)
      .join(";");
    return `@font-face{${descriptors};src:url("${data}") ${source[2] ?? ""}}`;
  } catch {
    return "";
  }
}

/** The text of every readable style sheet, with the font faces in use embedded and the others left out. */
async function pageStyles(): Promise<string> {
  await document.fonts.ready;
  const used = loadedFaces();
  const parts: Promise<string>[] = [];
  for (const sheet of Array.from(document.styleSheets)) {
    let rules: CSSRuleList;
    try {
      rules = sheet.cssRules;
    } catch {
      continue; // a style sheet of another origin cannot be read
    }
    const base = sheet.href ?? document.baseURI;
    for (const rule of Array.from(rules)) {
      parts.push(rule instanceof CSSFontFaceRule ? embeddedFace(rule, base, used) : Promise.resolve(rule.cssText));
    }
  }
  return (await Promise.all(parts)).join("\n");
}

/** Replaces what a copy loses or cannot load: pictures, canvases and the state of form fields. */
async function settle(original: HTMLElement, copy: HTMLElement): Promise<void> {
  const selector = "img, canvas, input, textarea";
  const originals = Array.from(original.querySelectorAll(selector));
  const copies = Array.from(copy.querySelectorAll(selector));
  await Promise.all(
    originals.map(async (node, i) => {
      const target = copies[i];
      if (node instanceof HTMLInputElement && target instanceof HTMLInputElement) {
        target.toggleAttribute("checked", node.checked);
        target.setAttribute("value", node.value);
      } else if (node instanceof HTMLTextAreaElement) {
        target.textContent = node.value;
      } else if (node instanceof HTMLCanvasElement) {
        const picture = document.createElement("img");
        picture.className = node.className;
        picture.style.cssText = node.style.cssText;
        picture.width = node.offsetWidth;
        picture.height = node.offsetHeight;
        try {
          picture.src = node.toDataURL();
        } catch {
          picture.src = EMPTY_PICTURE;
        }
        target.replaceWith(picture);
      } else if (node instanceof HTMLImageElement && target instanceof HTMLImageElement) {
        target.removeAttribute("srcset");
        target.removeAttribute("loading");
        const src = node.getAttribute("src") ?? "";
        if (drawable(node)) {
          if (src.startsWith("data:")) return;
          try {
            target.src = await embeddedResource(new URL(src, window.location.href).href);
            return;
          } catch {
            // drawn as an empty box of the same size below
          }
        }
        // Keeps the picture's box so that the rest of the card is laid out as on the page.
        target.style.width = `${node.offsetWidth}px`;
        target.style.height = `${node.offsetHeight}px`;
        target.src = EMPTY_PICTURE;
      }
    }),
  );
}

// XML 1.0 has no place for most control characters or for half a surrogate pair, which a reply
// may hold as text; one of them makes the whole SVG undecodable.
const XML_CONTROL = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** Serialised markup as XML can read it: control characters dropped, lone surrogates shown as U+FFFD. */
export function xmlSafe(markup: string): string {
  return markup.replace(XML_CONTROL, "").replace(LONE_SURROGATE, "\uFFFD");
}

export interface Snapshot {
  /** The SVG image, decoded and ready to draw. */
  image: HTMLImageElement;
  /** The element's size in CSS pixels: the part of the image to draw, from its top left corner. */
  width: number;
  height: number;
}

/**
 * An SVG image of the element as laid out now. The image is as wide as the window (so that
 * the page's width-based rules hold as they do on screen) and the element sits at its top left.
 */
export async function snapshotElement(element: HTMLElement): Promise<Snapshot> {
  const width = element.offsetWidth;
  const height = element.offsetHeight;
  const copy = element.cloneNode(true) as HTMLElement;
  const [styles] = await Promise.all([pageStyles(), settle(element, copy)]);

  const ancestor = getComputedStyle(element.parentElement ?? document.documentElement);
  const wrapper = document.createElement("div");
  // The language picks the fonts of generic families (Chinese text in "sans-serif").
  const lang = element.closest("[lang]")?.getAttribute("lang");
  if (lang) wrapper.setAttribute("lang", lang);
  wrapper.style.cssText = INHERITED.map((name) => `${name}:${ancestor.getPropertyValue(name)}`).join(";");
  copy.style.width = `${width}px`;
  copy.style.margin = "0";
  const sheet = document.createElement("style");
  sheet.textContent = styles;
  wrapper.append(sheet, copy);

  const viewport = Math.max(width, document.documentElement.clientWidth);
  const markup =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${viewport}" height="${height}" viewBox="0 0 ${viewport} ${height}">` +
    `<foreignObject x="0" y="0" width="100%" height="100%">${xmlSafe(new XMLSerializer().serializeToString(wrapper))}</foreignObject></svg>`;

  const image = new Image();
  image.decoding = "sync";
  const loaded = new Promise<void>((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error("the card's picture could not be decoded"));
  });
  image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(markup)}`;
  await loaded;
  return { image, width, height };
}
