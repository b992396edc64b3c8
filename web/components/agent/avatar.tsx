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

/** The agent's picture from the object store, or its emoji. */
export function AgentAvatar({ avatar, name, className }: { avatar: string; name: string; className?: string }) {
  if (!isPictureAvatar(avatar)) return <EmojiAvatar avatar={avatar} size={48} />;
  return (
    // eslint-disable-next-line @next/next/no-img-element -- object-store pictures, no optimisation in an export
    <img src={agentAvatarUrl(avatar)} alt={name} loading="lazy" className={cn("overflow-hidden rounded-xl bg-hover object-cover text-xs", className)} />
  );
}
