"use client";

import { getEmojiUrl } from "@/lib/emoji";
import { BotIcon } from "./logo";

/** An emoji as a picture of the public emoji set. */
export function EmojiAvatar({ avatar, size = 18 }: { avatar: string; size?: number }) {
  return (
    // eslint-disable-next-line @next/next/no-img-element -- remote emoji pictures, no optimisation in an export
    <img src={getEmojiUrl(avatar)} alt={avatar} width={size} height={size} loading="lazy" className="no-dark inline-block" />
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
