import type { ReactNode } from "react";

/** A square brand mark that keeps its colours in the dark theme. */
function Mark({ size, label, viewBox, className, children }: { size: number; label: string; viewBox: string; className?: string; children: ReactNode }) {
  return (
    <svg width={size} height={size} viewBox={viewBox} role="img" aria-label={label} className={["no-dark shrink-0", className].filter(Boolean).join(" ")}>
      {children}
    </svg>
  );
}

/** The product mark: a rounded "Q". */
export function Logo({ size = 32, className }: { size?: number; className?: string }) {
  return (
    <Mark size={size} label="Quorvel" viewBox="0 0 64 64" className={className}>
      <rect width="64" height="64" rx="16" fill="#1d93ab" />
      <circle cx="31" cy="30" r="15" fill="none" stroke="#ffffff" strokeWidth="6" />
      <path d="M38 37l10 10" stroke="#ffffff" strokeWidth="6" strokeLinecap="round" />
    </Mark>
  );
}

/** The bot's logo, shown as the avatar of model replies. */
export function BotIcon({ size = 18, className }: { size?: number; className?: string }) {
  return (
    <Mark size={size} label="bot" viewBox="0 0 32 32" className={className}>
      <rect x="2" y="2" width="28" height="28" rx="8" fill="#1d93ab" />
      <rect x="8" y="11" width="16" height="12" rx="4" fill="#ffffff" />
      <circle cx="13" cy="17" r="1.8" fill="#1d93ab" />
      <circle cx="19" cy="17" r="1.8" fill="#1d93ab" />
      <path d="M16 6.5v4" stroke="#ffffff" strokeWidth="2" strokeLinecap="round" />
    </Mark>
  );
}
