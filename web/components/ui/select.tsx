import { ChevronDown } from "lucide-react";
import type { ComponentProps } from "react";
import { cn } from "@/lib/utils";

/** A native select with a chevron drawn over its right edge. */
export function Select({ className, children, ...props }: ComponentProps<"select">) {
  return (
    <div className={cn("relative inline-flex items-center", className)}>
      <select
        className="w-full cursor-pointer appearance-none rounded-[10px] border border-black/10 bg-app-white py-1.5 pl-2.5 pr-7 text-sm text-app-black outline-none focus:border-primary dark:border-white/20"
        {...props}
      >
        {children}
      </select>
      <ChevronDown size={14} className="pointer-events-none absolute right-2 opacity-60" />
    </div>
  );
}
