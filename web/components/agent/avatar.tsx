"use client";

import { useState } from "react";
import { EmojiAvatar } from "@/components/ui/avatar";
import { OBJECT_STORE_URL } from "@/lib/build-settings";
import { cn } from "@/lib/utils";

/** Where the object store serves an agent's picture. */
export function agentAvatarUrl(avatar: string): string {
  return `${OBJECT_STORE_URL}/${avatar}`;
}

/** An avatar that names a picture in the object store, rather than an emoji. */
export function isPictureAvatar(avatar: string): boolean {
  return /\.(png|jpg)$/i.test(avatar);
}

/** The first character of the name, for a tile in place of a picture that cannot be shown. */
export function nameInitial(name: string): string {
  return Array.from(name.trim())[0] ?? "?";
}

/**
 * The agent's picture from the object store, or its emoji. A picture that cannot be loaded
 * (the store is not running, the file is gone) becomes a tile with the name's first character.
 */
export function AgentAvatar({ avatar, name, className }: { avatar: string; name: string; className?: string }) {
  const [failed, setFailed] = useState<string>();
  if (!isPictureAvatar(avatar)) return <EmojiAvatar avatar={avatar} size={48} />;
  if (failed === avatar) {
    return (
      <span
        role="img"
        aria-label={name}
        className={cn("@container inline-flex aspect-square min-w-12 items-center justify-center rounded-xl bg-hover text-primary", className)}
      >
        <span aria-hidden className="text-[50cqw] leading-none">
          {nameInitial(name)}
        </span>
      </span>
    );
  }
  return (
    // eslint-disable-next-line @next/next/no-img-element -- object-store pictures, no optimisation in an export
    <img
      src={agentAvatarUrl(avatar)}
      alt={name}
      loading="lazy"
      className={cn("overflow-hidden rounded-xl bg-hover object-cover text-xs", className)}
      onError={() => setFailed(avatar)}
    />
  );
}
