import type { ComponentProps, ReactNode } from "react";
import { cn } from "@/lib/utils";

/** A bordered column of list items. */
export function List({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={cn(
        "mb-5 overflow-hidden rounded-[10px] border border-black/10 bg-app-white shadow-[var(--card-shadow)] dark:border-white/20",
        className,
      )}
      {...props}
    />
  );
}

export interface ListItemProps extends Omit<ComponentProps<"div">, "title"> {
  title: ReactNode;
  subTitle?: ReactNode;
  icon?: ReactNode;
  /** Trailing content: a control, a value or an arrow. */
  children?: ReactNode;
  vertical?: boolean;
}

/** One row: optional icon, title, optional subtitle, trailing content. */
export function ListItem({ title, subTitle, icon, children, vertical, className, ...props }: ListItemProps) {
  return (
    <div
      className={cn(
        "flex min-h-[48px] gap-3 border-b border-black/10 px-5 py-2.5 last:border-b-0 dark:border-white/20",
        vertical ? "flex-col items-start" : "items-center justify-between",
        className,
      )}
      {...props}
    >
      <div className="flex min-w-0 items-center gap-3">
        {icon && <div className="flex shrink-0 items-center">{icon}</div>}
        <div className="min-w-0">
          <div className="text-sm">{title}</div>
          {subTitle && <div className="mt-0.5 text-xs opacity-70">{subTitle}</div>}
        </div>
      </div>
      {children !== undefined && <div className="flex shrink-0 items-center gap-2">{children}</div>}
    </div>
  );
}
