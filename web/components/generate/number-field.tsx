"use client";

import { useEffect, useRef, useState, type ReactNode } from "react";
import { clampTo, roundToStep } from "@/lib/painting/format";
import { cn } from "@/lib/utils";


/**
 * A number box: a typed value is taken rounded to the step (0 and non-numbers are not
 * taken, an emptied box means no value), leaving the box clamps it to the bounds, and dragging sideways on the icon
 * changes it one step per 4 px.
 */
export function NumberField({
  label,
  icon,
  value,
  min,
  max,
  step,
  placeholder,
  tooltip,
  onChange,
  after,
}: {
  label: string;
  icon: ReactNode;
  value: number | undefined;
  min: number;
  max: number;
  step: number;
  placeholder?: string;
  tooltip?: string;
  onChange: (value: number | undefined) => void;
  after?: ReactNode;
}) {
  const [text, setText] = useState(value === undefined ? "" : String(value));
  const drag = useRef<{ x: number; value: number } | null>(null);
  useEffect(() => setText(value === undefined ? "" : String(value)), [value]);

  const leave = () => {
    if (value === undefined) return setText("");
    const clamped = clampTo(value, min, max);
    if (clamped !== value) onChange(clamped);
    setText(String(clamped));
  };

  return (
    <label className="flex items-center gap-2 text-sm" title={tooltip}>
      <span
        className="flex cursor-ew-resize select-none items-center gap-1.5 whitespace-nowrap"
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture(e.pointerId);
          drag.current = { x: e.clientX, value: value ?? min };
        }}
        onPointerMove={(e) => {
          if (!drag.current) return;
          const steps = Math.round((e.clientX - drag.current.x) / 4);
          onChange(clampTo(roundToStep(drag.current.value + steps * step, step), min, max));
        }}
        onPointerUp={() => (drag.current = null)}
      >
        {icon}
        {label}
      </span>
      <span className="relative flex flex-1 items-center">
        <input
          type="number"
          inputMode="decimal"
          aria-label={label}
          min={min}
          max={max}
          step={step}
          value={text}
          placeholder={placeholder}
          onFocus={(e) => e.target.select()}
          onChange={(e) => {
            setText(e.target.value);
            const typed = Number(e.target.value);
            // An emptied box hands the choice back to the service ("Auto").
            if (e.target.value.trim() === "") onChange(undefined);
            else if (Number.isFinite(typed) && typed !== 0) onChange(roundToStep(typed, step));
          }}
          onBlur={leave}
          onKeyDown={(e) => e.key === "Enter" && e.currentTarget.blur()}
          className={cn(
            "w-full rounded-[10px] border border-black/10 bg-app-gray px-2.5 py-1.5 text-sm outline-none focus:border-primary dark:border-white/20",
            after && "pr-8",
          )}
        />
        {after && <span className="absolute right-1.5">{after}</span>}
      </span>
    </label>
  );
}
