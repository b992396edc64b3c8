"use client";

import { AppLink as Link } from "@/components/ui/app-link";
import { Eye, MessageSquare } from "lucide-react";
import Locale from "@/locales";
import type { ShareSummary } from "@/clients/share";
import { formatAge, formatCount } from "@/lib/share-format";
import { SaveButton } from "./save-button";

export const DEFAULT_SHARE_PICTURE = "/Q.png";

/** A safe picture address: web addresses and our own paths only. */
export function pictureUrl(url: string | null | undefined): string {
  if (typeof url !== "string") return DEFAULT_SHARE_PICTURE;
  return /^https?:\/\//i.test(url) || (url.startsWith("/") && !url.startsWith("//")) ? url : DEFAULT_SHARE_PICTURE;
}

export function viewLink(id: string): string {
  return `/share/chat?id=${encodeURIComponent(id)}`;
}

/** One shared conversation in a list: title, picture, age, views, comments and the heart. */
export function SummaryCard({ summary, narrow }: { summary: ShareSummary; narrow: boolean }) {
  const link = viewLink(summary.id);
  const picture = pictureUrl(summary.creator?.image ?? summary.avatar);
  return (
    <article data-testid="share-card" className="flex items-start gap-3 rounded-[12px] border border-black/10 bg-app-white p-4 dark:border-white/20">
      {picture === DEFAULT_SHARE_PICTURE ? (
        // Most cards show our own picture. As the background of one style rule it is looked up
        // once for the page; an <img> looked it up again for every card drawn while scrolling.
        <span aria-hidden className="no-dark size-9 shrink-0 rounded-full bg-[url(/Q.png)] bg-cover" data-testid="share-card-picture" />
      ) : (
        // eslint-disable-next-line @next/next/no-img-element -- a picture from the share service
        <img src={picture} alt="" width={36} height={36} decoding="async" className="no-dark size-9 shrink-0 rounded-full object-cover" data-testid="share-card-picture" />
      )}
      <div className="min-w-0 flex-1">
        <Link href={link} className="line-clamp-2 break-words font-medium hover:underline" data-testid="share-card-title">
          {summary.title}
        </Link>
        <div className="mt-2 flex flex-wrap items-center gap-x-4 gap-y-1 text-xs opacity-70">
          <Link href={link}>{narrow ? formatAge(summary.createdAt, true) : Locale.ShareSquare.CreatedAt(formatAge(summary.createdAt))}</Link>
          <Link href={link} className="inline-flex items-center gap-1">
            <Eye size={14} />
            {Locale.ShareSquare.Views(formatCount(summary.views))}
          </Link>
          <Link href={link} className="inline-flex items-center gap-1" aria-label={Locale.ShareSquare.Comment.Count(formatCount(summary.comments))}>
            <MessageSquare size={14} />
            {narrow ? formatCount(summary.comments) : Locale.ShareSquare.Comments(formatCount(summary.comments))}
          </Link>
          <SaveButton id={summary.id} saves={summary.saves} />
        </div>
      </div>
    </article>
  );
}
