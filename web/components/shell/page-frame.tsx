import type { ComponentProps, ReactNode } from "react";
import { cn } from "@/lib/utils";

/** A page's title block and body; screens fill the body. */
export function PageFrame({
  title,
  subTitle,
  children,
  className,
  ...props
}: Omit<ComponentProps<"section">, "title"> & { title: ReactNode; subTitle?: ReactNode }) {
  return (
    <section className={cn("flex w-full flex-col gap-4 p-5", className)} {...props}>
      <header>
        <h1 className="text-xl font-semibold">{title}</h1>
        {subTitle && <p className="mt-1 text-sm opacity-70">{subTitle}</p>}
      </header>
      {children}
    </section>
  );
}
