import { AppLink as Link } from "@/components/ui/app-link";
import type { Agent } from "@/lib/records";
import { AgentAvatar } from "./avatar";
import { agentSummary } from "./catalog-text";
import { StartChatButton } from "./start-chat-button";

// Cards below the window are laid out and drawn only when scrolled near: the catalog's first
// screen then shapes and draws a third of its text (a few MiB less in the webview). The
// placeholder height is a card's with three summary lines; a drawn card keeps its own.
const OFFSCREEN = "[content-visibility:auto] [contain-intrinsic-size:auto_136px]";

/** A published agent in the grid: picture and name lead to its page, the button starts a chat. */
export function AgentCard({ agent }: { agent: Agent }) {
  const href = `/agent/detail/${agent.id}`;
  return (
    <article
      className={`flex gap-3 rounded-2xl border border-black/10 bg-app-white p-4 shadow-[var(--card-shadow)] dark:border-white/15 ${OFFSCREEN}`}
      data-testid="agent-card"
    >
      <Link href={href} className="shrink-0" tabIndex={-1} aria-hidden>
        <AgentAvatar avatar={agent.avatar} name={agent.name} className="size-16" />
      </Link>
      <div className="flex min-w-0 flex-1 flex-col gap-2">
        <div className="flex items-start justify-between gap-2">
          <Link href={href} className="min-w-0 truncate font-emphasis hover:text-primary" data-testid="agent-name">
            {agent.name}
          </Link>
          <StartChatButton agent={agent} />
        </div>
        <p className="line-clamp-2 text-sm break-all opacity-70 sm:line-clamp-3" data-testid="agent-summary">
          {agentSummary(agent)}
        </p>
      </div>
    </article>
  );
}
