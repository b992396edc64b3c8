"use client";

import { useState, type ReactNode } from "react";
import { Switch } from "@/components/settings/switch-item";
import Locale from "@/locales";
import { useEditorStore } from "@/stores/editor";

/** Digits only (and one point for decimals); an emptied field means 0. */
export function parseNumberField(text: string, decimal: boolean): number | null {
  if (text === "") return 0;
  if (!(decimal ? /^\d*\.?\d*$/ : /^\d+$/).test(text)) return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : 0;
}

export function Label({ text, tip, href }: { text: string; tip?: string; href?: string }) {
  return (
    <span className="group relative flex items-center gap-2 text-sm font-medium">
      {text}
      {tip && (
        <span className="pointer-events-none invisible absolute right-full top-0 z-40 mr-2 w-64 rounded-lg border border-black/10 bg-app-white p-2 text-xs font-normal shadow-[var(--card-shadow)] group-hover:visible dark:border-white/20">
          {tip}
        </span>
      )}
      {href && (
        <a href={href} target="_blank" rel="noreferrer" className="text-xs font-normal text-primary underline">
          {Locale.Inpaint.Panel.MoreInfo}
        </a>
      )}
    </span>
  );
}

export function Field({ children }: { children: ReactNode }) {
  return <div className="flex flex-col gap-2 py-2">{children}</div>;
}

/** A slider with a number field; `factor` shows the value multiplied (guidance × 100 on the slider). */
export function SliderField({
  min,
  max,
  value,
  onChange,
  factor = 1,
  decimal = false,
  disabled,
  label,
}: {
  min: number;
  max: number;
  value: number;
  onChange: (value: number) => void;
  factor?: number;
  decimal?: boolean;
  disabled?: boolean;
  label: string;
}) {
  const setFocus = (on: boolean) => useEditorStore.getState().updateAppState({ disableShortCuts: on });
  // What was typed stays on screen while it still means the value ("7." or "0.0" on the way
  // to 7.5 or 0.05); anything else (the slider moved, the field was left) shows the value.
  const [typed, setTyped] = useState<string | null>(null);
  const shown = typed !== null && parseNumberField(typed, decimal) === value ? typed : String(value);
  return (
    <div className="flex items-center gap-2">
      <input
        type="range"
        aria-label={label}
        min={min}
        max={max}
        step={1}
        value={Math.round(value * factor)}
        disabled={disabled}
        className="flex-1 accent-[var(--primary)]"
        onChange={(e) => onChange(Number(e.target.value) / factor)}
      />
      <input
        type="text"
        inputMode={decimal ? "decimal" : "numeric"}
        aria-label={label}
        className="w-14 rounded-md border border-black/10 bg-transparent px-1 py-0.5 text-right text-sm dark:border-white/20"
        value={shown}
        disabled={disabled}
        onFocus={() => setFocus(true)}
        onBlur={() => {
          setTyped(null);
          setFocus(false);
        }}
        onChange={(e) => {
          const parsed = parseNumberField(e.target.value, decimal);
          if (parsed === null) return;
          setTyped(e.target.value);
          onChange(parsed);
        }}
      />
    </div>
  );
}

/** The settings screen's switch, under the panel's name for it. */
export function Toggle({ checked, onChange, label }: { checked: boolean; onChange: (on: boolean) => void; label: string }) {
  return <Switch checked={checked} onCheckedChange={onChange} label={label} />;
}

export function Choice({
  value,
  options,
  onChange,
  placeholder,
  disabled,
  label,
}: {
  value: string;
  options: { value: string; label: string }[];
  onChange: (value: string) => void;
  placeholder: string;
  disabled?: boolean;
  label: string;
}) {
  return (
    <select
      aria-label={label}
      className="rounded-md border border-black/10 bg-app-white px-2 py-1 text-sm disabled:opacity-50 dark:border-white/20"
      value={options.some((o) => o.value === value) ? value : ""}
      disabled={disabled}
      onChange={(e) => onChange(e.target.value)}
    >
      <option value="" disabled>
        {placeholder}
      </option>
      {options.map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

export const Rule = () => <hr className="my-1 border-black/10 dark:border-white/15" />;
