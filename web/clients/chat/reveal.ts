import { REVEAL_DIVISOR } from "./constants";
import type { FrameScheduler } from "./types";

/** How many code units of a backlog the next frame reveals: about a sixtieth, at least one. */
export function revealStep(pendingLength: number): number {
  return Math.max(1, Math.round(pendingLength / REVEAL_DIVISOR));
}

/**
 * The display's frame callback. Without one (outside a page) a 60 Hz timer stands in, so
 * the same code runs in tests and workers.
 */
export const displayFrames: FrameScheduler = (callback) => {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => callback());
  else setTimeout(callback, 16);
};

export interface RevealCallbacks {
  onUpdate?: (text: string, piece: string) => void;
  /** The loop's last frame found nothing at all to show. */
  onEmpty?: () => void;
}

/**
 * The typing animation of a streamed reply. Received text waits in `pending` and each frame
 * moves a piece of it to `shown`; the pace follows the backlog, not the network, so a burst
 * is revealed smoothly and a long backlog still catches up. Finishing never waits for it:
 * the caller hands over `wholeText` at once.
 */
export class RevealLoop {
  private shown = "";
  private pending = "";
  private finished = false;
  private stopped = false;

  constructor(
    private readonly frames: FrameScheduler,
    private readonly callbacks: RevealCallbacks,
  ) {}

  start(): void {
    this.frames(() => this.frame());
  }

  /** Text arrived. */
  receive(text: string): void {
    this.pending += text;
  }

  /** Replaces whatever was received by a whole text (an answer that is not a stream). */
  replace(text: string): void {
    this.shown = text;
    this.pending = "";
  }

  /** Shown and pending together: everything received so far. */
  get wholeText(): string {
    return this.shown + this.pending;
  }

  /** The next frame shows the rest and ends the loop. */
  finish(): void {
    this.finished = true;
  }

  /**
   * Ends the loop at once (the transport failed). What was received is shown first, so the
   * reply keeps it beside the error.
   */
  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    if (this.pending) {
      const piece = this.pending;
      this.shown += piece;
      this.pending = "";
      this.callbacks.onUpdate?.(this.shown, piece);
    }
  }

  private frame() {
    if (this.stopped) return;
    if (this.finished) {
      this.stopped = true;
      this.shown += this.pending;
      this.pending = "";
      console.log("[Response Animation] finished");
      if (!this.shown) this.callbacks.onEmpty?.();
      return;
    }
    if (this.pending) {
      const n = revealStep(this.pending.length);
      const piece = this.pending.slice(0, n);
      this.pending = this.pending.slice(n);
      this.shown += piece;
      this.callbacks.onUpdate?.(this.shown, piece);
    }
    this.frames(() => this.frame());
  }
}
