/**
 * Runs `fn` at the first call of a burst and again `ms` after its last call (the second
 * run only when there were further calls). `cancel` drops what is waiting.
 */
export function leadingTrailing<A extends unknown[]>(fn: (...args: A) => void, ms: number) {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: A | undefined;
  const call = (...args: A) => {
    if (timer === undefined) {
      fn(...args);
    } else {
      pending = args;
      clearTimeout(timer);
    }
    timer = setTimeout(() => {
      timer = undefined;
      const last = pending;
      pending = undefined;
      if (last) fn(...last);
    }, ms);
  };
  call.cancel = () => {
    clearTimeout(timer);
    timer = undefined;
    pending = undefined;
  };
  return call;
}

/** Input rows bounded to [3, 20], or [2, 20] on a narrow screen. */
export function boundedInputRows(rows: number, narrowScreen: boolean): number {
  return Math.max(narrowScreen ? 2 : 3, Math.min(20, rows));
}

/** At most three pictures go with a message; later ones are dropped. */
export const MAX_ATTACHMENTS = 3;
/** A pasted picture is compressed to a data URL shorter than this. */
export const MAX_PICTURE_LENGTH = 262_144;

export function withAttachments(current: readonly string[], added: readonly string[]): string[] {
  return [...current, ...added].slice(0, MAX_ATTACHMENTS);
}
