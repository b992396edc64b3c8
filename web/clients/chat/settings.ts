import { messageText } from "@/lib/records";
import { useAppConfig, type ModelConfig } from "@/stores/config";
import { useChatStore } from "@/stores/chat";
import type { ChatOptions } from "./types";

/**
 * The settings a request is made with: the global model settings, overlaid by those of the
 * asking session's agent, with the model the caller chose.
 */
export function requestSettings(options: Pick<ChatOptions, "config" | "sessionConfig">): ModelConfig {
  const global = useAppConfig.getState().modelConfig;
  const agent = options.sessionConfig === undefined ? currentAgentConfig() : options.sessionConfig;
  return { ...global, ...(agent ?? {}), model: options.config.model };
}

function currentAgentConfig(): Partial<ModelConfig> | null | undefined {
  const { sessions, currentSessionIndex } = useChatStore.getState();
  return sessions[currentSessionIndex]?.mask?.modelConfig;
}

/** Role and text only: pictures are not transmitted. */
export function wireMessages(messages: ChatOptions["messages"]): { role: string; content: string }[] {
  return messages.map((message) => ({ role: message.role, content: messageText(message) }));
}
