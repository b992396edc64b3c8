/**
 * Which link addresses in a message may be followed, and where they open.
 *
 * A reply is text from a model, so every address in it is treated as hostile:
 * only ordinary web, mail and phone addresses and addresses inside the app are
 * clickable. Everything else ("javascript:", "data:", "file:", "vbscript:", …)
 * becomes a link that does nothing.
 */

const CLICKABLE_SCHEMES = new Set(["http", "https", "mailto", "tel"]);

/**
 * The address as a browser reads it: C0 control characters and spaces trimmed
 * at both ends, tabs and line breaks removed everywhere. Checking this form, and
 * handing this form on, means no spelling can sneak a scheme past the check.
 */
function asBrowserReadsIt(address: string): string {
  // eslint-disable-next-line no-control-regex -- the control characters are the point
  return address.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, "").replace(/[\t\n\r]/g, "");
}

/**
 * The address to put on a link, or `undefined` when the link must do nothing.
 * Relative addresses (including "#…" and "/…") are kept; an address with a
 * scheme is kept only for http, https, mailto and tel.
 */
export function clickableLinkAddress(address: string): string | undefined {
  const cleaned = asBrowserReadsIt(address);
  const colon = cleaned.indexOf(":");
  if (colon < 0) return cleaned;
  const pathStart = cleaned.search(/[/?#]/);
  if (pathStart >= 0 && pathStart < colon) return cleaned;
  const scheme = cleaned.slice(0, colon).toLowerCase();
  return CLICKABLE_SCHEMES.has(scheme) ? cleaned : undefined;
}

/** How a clickable link opens: addresses inside the page or the app stay in the window. */
export function linkTarget(address: string, givenTarget?: string): { target?: string; rel?: string } {
  if (address.startsWith("/#") || address.startsWith("#")) return { target: givenTarget };
  const target = givenTarget ?? "_blank";
  return target === "_blank" ? { target, rel: "noopener noreferrer" } : { target };
}
