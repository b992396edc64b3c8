import { cva, type VariantProps } from "class-variance-authority";
import type { ComponentProps, ReactNode } from "react";
import { cn } from "@/lib/utils";

export const buttonVariants = cva(
  "inline-flex cursor-pointer select-none items-center justify-center gap-1.5 rounded-[10px] px-3 py-2 text-sm transition-colors outline-none focus-visible:ring-2 focus-visible:ring-primary disabled:cursor-not-allowed disabled:opacity-50",
  {
    variants: {
      variant: {
        plain: "bg-app-white text-app-black hover:bg-hover",
        primary: "bg-primary text-white hover:opacity-90",
        danger: "bg-app-white text-red-600 hover:bg-red-50 dark:hover:bg-red-950",
      },
      bordered: { true: "border border-black/10 dark:border-white/20", false: "" },
      shadow: { true: "shadow-[var(--card-shadow)]", false: "" },
    },
    defaultVariants: { variant: "plain", bordered: false, shadow: false },
  },
);

export type IconButtonProps = Omit<ComponentProps<"button">, "type"> &
  VariantProps<typeof buttonVariants> & {
    icon?: ReactNode;
    text?: ReactNode;
  };

/** A button with an optional icon and text; the caller's class comes last. */
export function IconButton({ icon, text, variant, bordered, shadow, className, ...props }: IconButtonProps) {
  return (
    <button type="button" className={cn(buttonVariants({ variant, bordered, shadow }), className)} {...props}>
      {icon && <span className="flex size-4 items-center justify-center">{icon}</span>}
      {text !== undefined && text !== "" && <span className="truncate">{text}</span>}
    </button>
  );
}
