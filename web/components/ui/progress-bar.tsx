import { cn } from "@/lib/utils";

/** A bar filled to `value` percent, followed by the value as a whole percent. */
export function ProgressBar({ value, className }: { value: number; className?: string }) {
  const clamped = Math.min(100, Math.max(0, Number.isFinite(value) ? value : 0));
  return (
    <div className={cn("flex items-center gap-2", className)}>
      <div
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(clamped)}
        className="h-1.5 flex-1 overflow-hidden rounded-full bg-black/10 dark:bg-white/15"
      >
        <div className="h-full rounded-full bg-primary transition-[width]" style={{ width: `${clamped}%` }} />
      </div>
      <span className="min-w-[3ch] text-xs tabular-nums">{Math.round(value)}%</span>
    </div>
  );
}
