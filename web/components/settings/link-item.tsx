"use client";

import { ChevronRight } from "lucide-react";
import { AppLink as Link } from "@/components/ui/app-link";
import { ListItem } from "@/components/ui/list";

/** A row that leads to another page: the whole row is the link, the arrow says so. */
export function LinkItem({ title, subTitle, href, testId }: { title: string; subTitle: string; href: string; testId?: string }) {
  // The link is the list's direct child, so the row's divider moves onto it.
  return (
    <Link
      href={href}
      data-testid={testId}
      className="block border-b border-black/10 last:border-b-0 hover:bg-hover focus-visible:bg-hover focus-visible:outline-none dark:border-white/20"
    >
      <ListItem title={title} subTitle={subTitle} className="border-b-0">
        <ChevronRight size={18} aria-hidden className="opacity-60" />
      </ListItem>
    </Link>
  );
}
