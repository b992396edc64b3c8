// How the share pages write counts ("1.5K") and ages ("3h 以前").

const COUNT_STEPS: readonly [number, string][] = [
  [1e18, "E"],
  [1e15, "P"],
  [1e12, "T"],
  [1e9, "G"],
  [1e6, "M"],
  [1e3, "K"],
  [1, ""],
];

/** 0 or no value gives "0"; 1,500 gives "1.5K", 2,000,000 "2M", 999 "999". */
export function formatCount(value: number | null | undefined, decimals = 1): string {
  if (!value || !Number.isFinite(value)) return "0";
  const magnitude = Math.abs(value);
  const [step, suffix] = COUNT_STEPS.find(([size]) => magnitude >= size) ?? [1, ""];
  const text = (value / step).toFixed(decimals).replace(/(\.\d*?)0+$/, "$1").replace(/\.$/, "");
  return text + suffix;
}

const AGE_UNITS: readonly [number, string][] = [
  [86_400_000, "d"],
  [3_600_000, "h"],
  [60_000, "m"],
  [1000, "s"],
];

/** The time since `date` in its largest unit ("2d", "5m", "300ms"), followed by " 以前" unless `short`. */
export function formatAge(date: string | number | Date | null | undefined, short = false, now = Date.now()): string {
  if (date === null || date === undefined || date === "") return "never";
  const time = new Date(date).getTime();
  if (Number.isNaN(time)) return "never";
  const span = Math.max(0, now - time);
  const [size, unit] = AGE_UNITS.find(([length]) => span >= length) ?? [1, "ms"];
  const text = `${Math.round(span / size)}${unit}`;
  return short ? text : `${text} 以前`;
}
