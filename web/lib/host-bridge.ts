/** A filter of the host's save dialog. */
export interface SaveDialogFilter {
  name: string;
  extensions: string[];
}

/**
 * What the desktop host injects into every page it serves, as the global
 * `window.__QUORVEL__`. Every operation is asynchronous and rejects on failure
 * (including operations the host refuses).
 */
export interface HostBridge {
  clipboard: { writeText(text: string): Promise<void> };
  dialog: {
    /** The chosen path, or null when the user cancels. */
    save(options: { defaultPath?: string; filters?: SaveDialogFilter[] }): Promise<string | null>;
  };
  fs: {
    writeTextFile(path: string, contents: string): Promise<void>;
    writeBinaryFile(path: string, contents: Uint8Array): Promise<void>;
  };
  shell: { open(url: string): Promise<void> };
}

export const HOST_BRIDGE_GLOBAL = "__QUORVEL__";

declare global {
  interface Window {
    [HOST_BRIDGE_GLOBAL]?: HostBridge;
  }
}

/** The host bridge when the page runs inside the desktop window, else undefined. */
export function getHostBridge(): HostBridge | undefined {
  if (typeof window === "undefined") return undefined;
  const bridge = window[HOST_BRIDGE_GLOBAL];
  return typeof bridge === "object" && bridge !== null ? bridge : undefined;
}
