// What the editor store needs from outside: the service's address, picture decoding and
// mask drawing (a canvas in the browser), downloads and the object-store upload.
import type { LineGroup, Render } from "./defaults";

export interface EditorMedia {
  /** Decodes a picture. */
  load(blob: Blob): Promise<Render>;
  /** A mask of the size: the pictures stretched over it, then the lines, all in `color`; PNG unless JPEG on black is asked. */
  drawMask(width: number, height: number, masks: Render[], lines: LineGroup, color: string, jpeg?: boolean): Promise<Blob>;
  dataUrl(blob: Blob): Promise<string>;
  download(blob: Blob, name: string): void;
}

export interface EditorDeps {
  inpaintBaseUrl: string;
  media: EditorMedia;
  /** Puts the file into the object store; the path, or nothing when it failed. */
  upload(file: File): Promise<string | undefined>;
  /** Whether an upload can run (a signed-in user). */
  canUpload(): boolean;
  now(): number;
}

export interface Notification {
  id: number;
  title?: string;
  description: string;
  variant: "default" | "destructive";
}
