"use client";

import { RefreshCw } from "lucide-react";
import { useAgentsQuery } from "@/stores/data";
import { AgentListView } from "@/components/agent/agent-list-view";
import { IconButton } from "@/components/ui/button";
import { KnowledgeText } from "@/locales/knowledge";
import { updateAgentAvatars } from "@/stores/agent-admin";

/** "/admin/agent": the published agents and the avatar update. The service decides who may use it. */
export function AdminAgentsPage() {
  const { data: agents = [] } = useAgentsQuery(false);
  return (
    <div className="flex flex-col gap-4 p-5" data-testid="agent-admin">
      <div className="flex items-center justify-between">
        <h1 className="text-xl font-semibold">{KnowledgeText.Admin.Title}</h1>
        <IconButton
          bordered
          icon={<RefreshCw size={16} />}
          text={KnowledgeText.Admin.UpdateAvatars}
          onClick={() => void updateAgentAvatars()}
          data-testid="update-avatars"
        />
      </div>
      <AgentListView agents={agents} />
    </div>
  );
}
