/** The build information the page carries in its "config" meta element. */
export interface ClientConfig {
  version?: string;
  /** Milliseconds since the epoch, as a string. */
  commitDate?: string;
  commitHash?: string;
  /** "export" in the static build. */
  buildMode?: string;
  /** True in the desktop host build. */
  isApp?: boolean;
}

export const CLIENT_CONFIG_META = "config";

/**
 * Parses the "config" meta element. A missing element, unreadable JSON or a
 * non-object gives an empty object, so `isApp` then reads as false.
 */
export function getClientConfig(): ClientConfig {
  try {
    if (typeof document === "undefined") return {};
    const content = document.querySelector(`meta[name="${CLIENT_CONFIG_META}"]`)?.getAttribute("content");
    if (!content) return {};
    const parsed: unknown = JSON.parse(content);
    return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as ClientConfig) : {};
  } catch {
    return {};
  }
}
