"use client";

import { useState } from "react";
import { getEmojiUrl } from "@/lib/emoji";
import { BotIcon } from "./logo";

/** The emoji of a unified code ("1f603", "2699-fe0f"), or "" when the code is not one. */
export function emojiOfCode(code: string): string {
  const points = code.split("-").map((part) => Number.parseInt(part, 16));
  if (points.some((point) => !Number.isInteger(point) || point < 0 || point > 0x10ffff)) return "";
  return String.fromCodePoint(...points);
}

/**
 * An emoji as a picture of the set served with the app. When the set lacks the
 * code, the system's own emoji is drawn instead of a broken picture.
 */
export function EmojiAvatar({ avatar, size = 18 }: { avatar: string; size?: number }) {
  const [failed, setFailed] = useState(false);
  if (failed) {
    return (
      <span role="img" aria-label={avatar} className="inline-block text-center" style={{ width: size, height: size, fontSize: size * 0.9, lineHeight: `${size}px` }}>
        {emojiOfCode(avatar)}
      </span>
    );
  }
  return (
    // eslint-disable-next-line @next/next/no-img-element -- static emoji pictures, no optimisation in an export
    <img src={getEmojiUrl(avatar)} alt={avatar} width={size} height={size} loading="lazy" className="no-dark inline-block" onError={() => setFailed(true)} />
  );
}

export type AvatarProps = { size?: number } & ({ model: true; avatar?: undefined } | { model?: false; avatar?: string });

/** The bot logo for a model, else the emoji of the code; nothing for an empty code. */
export function Avatar(props: AvatarProps) {
  const size = props.size ?? 18;
  if (props.model) {
    return (
      <div className="flex items-center justify-center" style={{ width: size + 12, height: size + 12 }}>
        <BotIcon size={size} />
      </div>
    );
  }
  if (!props.avatar) return null;
  return (
    <div className="flex items-center justify-center" style={{ width: size + 12, height: size + 12 }}>
      <EmojiAvatar avatar={props.avatar} size={size} />
    </div>
  );
}
