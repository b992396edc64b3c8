"use client";

import { Avatar, EmojiAvatar } from "@/components/ui/avatar";
import { agentAvatarUrl, isPictureAvatar } from "@/components/agent/avatar";
import { DEFAULT_AGENT_AVATAR, type Agent, type MessageRole } from "@/lib/records";

const GEAR_EMOJI = "2699-fe0f";

/** The agent's picture from the object store, its emoji, or the bot mark for the default persona. */
export function AgentMark({ agent, size = 20 }: { agent: Pick<Agent, "avatar" | "name"> | undefined; size?: number }) {
  const avatar = agent?.avatar ?? DEFAULT_AGENT_AVATAR;
  if (avatar === DEFAULT_AGENT_AVATAR) return <Avatar model size={size} />;
  if (isPictureAvatar(avatar)) {
    return (
      // eslint-disable-next-line @next/next/no-img-element -- object-store pictures, no optimisation in an export
      <img src={agentAvatarUrl(avatar)} alt={agent?.name ?? ""} width={size + 12} height={size + 12} className="rounded-lg object-cover" />
    );
  }
  return <Avatar avatar={avatar} size={size} />;
}

/** A message's avatar: the user's emoji, the gear for system prompts, else the agent's. */
export function MessageAvatar({ role, userAvatar, agent }: { role: MessageRole; userAvatar: string; agent: Agent | undefined }) {
  if (role === "user") return <Avatar avatar={userAvatar} size={20} />;
  if (role === "system") {
    return (
      <div className="flex size-8 items-center justify-center">
        <EmojiAvatar avatar={GEAR_EMOJI} size={20} />
      </div>
    );
  }
  return <AgentMark agent={agent} />;
}
