/**
 * A 32-digit lower-case hexadecimal id, as the speech protocol wants it. Each digit
 * mixes randomness with a clock: the wall clock in milliseconds while it lasts, then
 * a high-resolution clock in microseconds, each consumed one hex digit at a time.
 */
export function uuid32(
  random: () => number = Math.random,
  now: () => number = Date.now,
  highResolution: () => number = () => (typeof performance !== "undefined" ? performance.now() * 1000 : 0),
): string {
  let time = now();
  let fineTime = highResolution();
  let id = "";
  for (let i = 0; i < 32; i++) {
    let digit = random() * 16;
    if (time > 0) {
      digit = (time + digit) % 16 | 0;
      time = Math.floor(time / 16);
    } else {
      digit = (fineTime + digit) % 16 | 0;
      fineTime = Math.floor(fineTime / 16);
    }
    id += digit.toString(16);
  }
  return id;
}
