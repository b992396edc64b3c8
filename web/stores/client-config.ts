// The one fact the stores need from the page's build information: whether this is the
// desktop host build. Read from the "config" meta element; any trouble reads as "not".
export function readClientConfig(): { isApp?: boolean; buildMode?: string } {
  try {
    if (typeof document === "undefined") return {};
    const content = document.querySelector('meta[name="config"]')?.getAttribute("content");
    const parsed: unknown = content ? JSON.parse(content) : {};
    return typeof parsed === "object" && parsed !== null ? parsed : {};
  } catch {
    return {};
  }
}
