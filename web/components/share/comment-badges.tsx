"use client";

import { MessageSquarePlus } from "lucide-react";
import Locale from "@/locales";
import type { ShareComment } from "@/clients/share";
import { formatAge, formatCount } from "@/lib/share-format";
import { pictureUrl } from "./summary-card";

/** How many pictures a block shows before the rest become "+N". */
export const SHOWN_COMMENTERS = 3;

/** "+N" for the comments beyond the first three, at most "+99"; none when three or fewer. */
export function moreComments(count: number): string | undefined {
  return count > SHOWN_COMMENTERS ? `+${formatCount(Math.min(count - SHOWN_COMMENTERS, 99))}` : undefined;
}

function HoverCard({ comment }: { comment: ShareComment }) {
  return (
    <span className="group relative inline-block" data-testid="commenter">
      {/* eslint-disable-next-line @next/next/no-img-element -- a commenter's picture */}
      <img src={pictureUrl(comment.user?.image)} alt={comment.user?.name ?? ""} width={24} height={24} className="no-dark -ml-1 size-6 rounded-full border-2 border-app-white object-cover" />
      <span
        role="tooltip"
        className="pointer-events-none absolute right-0 top-7 z-20 hidden w-60 rounded-[10px] border border-black/10 bg-app-white p-3 text-left text-xs shadow-[var(--card-shadow)] group-hover:block dark:border-white/20"
      >
        <span className="block font-medium">{comment.user?.name}</span>
        <span className="block opacity-70">
          @{comment.user?.username} • {formatAge(comment.createdAt)}
        </span>
        <span className="mt-1 line-clamp-5 block whitespace-pre-wrap break-words">{comment.content}</span>
      </span>
    </span>
  );
}

/** The commenters of one block and the button that opens its comments. */
export function CommentBadges({ comments, onOpen }: { comments: readonly ShareComment[]; onOpen: () => void }) {
  const more = moreComments(comments.length);
  return (
    <div className="flex items-center" data-testid="comment-badges">
      {comments.slice(0, SHOWN_COMMENTERS).map((comment) => (
        <HoverCard key={comment.id} comment={comment} />
      ))}
      <button
        type="button"
        onClick={onOpen}
        data-testid="comment-open"
        aria-label={comments.length > 0 ? Locale.ShareSquare.Comment.Count(formatCount(comments.length)) : Locale.ShareSquare.Comment.Title}
        className="ml-1 flex size-7 cursor-pointer items-center justify-center rounded-full border border-black/10 bg-app-white text-xs hover:bg-hover dark:border-white/20"
      >
        {more ?? <MessageSquarePlus size={14} />}
      </button>
    </div>
  );
}
