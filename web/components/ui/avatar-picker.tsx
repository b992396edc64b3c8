"use client";

import dynamic from "next/dynamic";
import { useTheme } from "next-themes";
import type { EmojiStyle, Theme } from "emoji-picker-react";
import { getEmojiUrl } from "@/lib/emoji";

// The picker and its emoji data are large; load them only when a picker opens
// (hence only type imports above: the enum values are written as their strings).
const EmojiPicker = dynamic(() => import("emoji-picker-react"), {
  ssr: false,
  loading: () => <div className="h-[450px] w-full animate-pulse rounded-[10px] bg-black/5 dark:bg-white/5" />,
});

/**
 * A full-width emoji picker. Chosen emoji reach `onEmojiClick` as their unified
 * code; the picker itself remembers recent picks under "epr_suggested".
 */
export function AvatarPicker({ onEmojiClick }: { onEmojiClick: (unified: string) => void }) {
  const { resolvedTheme } = useTheme();
  return (
    <EmojiPicker
      width="100%"
      lazyLoadEmojis
      emojiStyle={"twitter" as EmojiStyle}
      theme={(resolvedTheme === "dark" ? "dark" : "light") as Theme}
      getEmojiUrl={getEmojiUrl}
      onEmojiClick={(emoji) => onEmojiClick(emoji.unified)}
    />
  );
}
