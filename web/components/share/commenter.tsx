"use client";

import type { ShareComment } from "@/clients/share";
import { formatAge } from "@/lib/share-format";
import { cn } from "@/lib/utils";
import { pictureUrl } from "./summary-card";

/** The display name when it says more than the user name; the service sends both, often equal. */
export function displayName(user: ShareComment["user"] | undefined): string | undefined {
  const name = user?.name?.trim();
  return name && name !== user?.username ? name : undefined;
}

/** A commenter's picture (the account's, else the default one), name once, "@user • age". */
export function Commenter({ comment, size, className }: { comment: ShareComment; size: 24 | 28; className?: string }) {
  const name = displayName(comment.user);
  return (
    <span className={cn("flex min-w-0 items-center gap-2", className)} data-testid="commenter-line">
      {/* eslint-disable-next-line @next/next/no-img-element -- a commenter's picture */}
      <img src={pictureUrl(comment.user?.image)} alt="" width={size} height={size} className={cn("no-dark shrink-0 rounded-full object-cover", size === 24 ? "size-6" : "size-7")} />
      <span className="min-w-0">
        {name && <span className="block truncate font-medium">{name}</span>}
        <span className={cn("block text-xs", name ? "opacity-70" : "font-medium")}>
          @{comment.user?.username} • {formatAge(comment.createdAt)}
        </span>
      </span>
    </span>
  );
}
