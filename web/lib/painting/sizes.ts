// Picture sizes: the ratio list the size slider walks, the bounds of full control, and
// the rounding the server needs.

export const MAX_SIDE = 2048;
export const MAX_AREA = 1_048_576;
export const SIZE_STEP = 64;

export interface RatioEntry {
  /** The ratio's two numbers as shown, e.g. [16, 9]. */
  label: [number, number];
  width: number;
  height: number;
}

const RATIOS: [number, number][] = [
  [1, 1],
  [4, 3],
  [3, 2],
  [4, 5],
  [16, 9],
  [1.85, 1],
  [7, 4],
  [2, 1],
];
const FULL_CONTROL_RATIOS: [number, number][] = [
  [3, 1],
  [4, 1],
];

/** 768 for models made for 768-pixel pictures, else 512. */
export function baseSide(model: string): number {
  if (model.includes("768")) return 768;
  return 512;
}

function entryFor([a, b]: [number, number], base: number): RatioEntry {
  const r = a / b;
  if (r >= 1) return { label: [a, b], width: Math.max(base, Math.round(base * r)), height: base };
  return { label: [a, b], width: base, height: Math.max(base, Math.round(base / r)) };
}

/** The sizes of the slider, widest first. */
export function ratioList(model: string, fullControl = false): RatioEntry[] {
  const base = baseSide(model);
  const ratios = fullControl ? [...RATIOS, ...FULL_CONTROL_RATIOS] : RATIOS;
  const entries: RatioEntry[] = [];
  ratios.forEach((ratio, index) => {
    const entry = entryFor(ratio, base);
    if (entry.width * entry.height > MAX_AREA) return;
    entries.push(entry);
    if (index > 0) entries.push({ label: [entry.label[1], entry.label[0]], width: entry.height, height: entry.width });
  });
  return entries.sort((x, y) => y.width / y.height - x.width / x.height);
}

/** The index of the entry whose ratio is nearest to width/height; the first one on ties. */
export function nearestRatioIndex(entries: RatioEntry[], width: number, height: number): number {
  const wanted = width / height;
  let best = 0;
  entries.forEach((entry, index) => {
    if (Math.abs(entry.width / entry.height - wanted) < Math.abs(entries[best].width / entries[best].height - wanted)) {
      best = index;
    }
  });
  return best;
}

/** The size a model change snaps to. */
export function snapSize(model: string, width: number, height: number, fullControl = false): { width: number; height: number } {
  const entries = ratioList(model, fullControl);
  const entry = entries[nearestRatioIndex(entries, width, height)];
  return { width: entry.width, height: entry.height };
}

/** The bounds of one side in full control, given the other side. */
export function sideBounds(model: string, otherSide: number): { min: number; max: number } {
  const min = baseSide(model);
  return { min, max: Math.max(min, Math.min(MAX_SIDE, Math.floor(MAX_AREA / Math.max(1, otherSide)))) };
}

export function roundUpToStep(side: number): number {
  return Math.ceil(side / SIZE_STEP) * SIZE_STEP;
}

function gcd(a: number, b: number): number {
  return b === 0 ? a : gcd(b, a % b);
}

/** "width : height" reduced, for the picture details. */
export function reducedRatio(width: number, height: number): string {
  const d = gcd(width, height) || 1;
  return `${width / d} : ${height / d}`;
}

/** "width × height". */
export function sizeText(width: number, height: number): string {
  return `${width} \u00d7 ${height}`;
}
