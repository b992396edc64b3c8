"use client";

import { RefreshCw } from "lucide-react";
import { useAgentsQuery } from "@/stores/data";
import { AgentListView } from "@/components/agent/agent-list-view";
import { IconButton } from "@/components/ui/button";
import { CHAT_BASE_URL } from "@/lib/build-settings";
import { KnowledgeText } from "@/locales/knowledge";
import { useAccessStore } from "@/stores/access";

export const UPDATE_AVATARS_PATH = "/chat/admin/updateChatAssistantsAvatar";

/** Asks the service to restore missing agent pictures; the answer is not read. */
export function requestAvatarUpdate(baseUrl: string, token: string): Promise<unknown> {
  return fetch(`${baseUrl}${UPDATE_AVATARS_PATH}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Access-Token": token },
  }).catch((error: unknown) => console.warn("[Admin] avatar update failed:", error));
}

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
          onClick={() => void requestAvatarUpdate(CHAT_BASE_URL, useAccessStore.getState().token)}
          data-testid="update-avatars"
        />
      </div>
      <AgentListView agents={agents} />
    </div>
  );
}
