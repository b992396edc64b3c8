import { messageText } from "@/lib/records";
import { makeDefaultModelConfig, type ModelConfig } from "@/lib/model-config";
import type { ChatOptions } from "./types";

/**
 * The settings a request is made with: the global model settings, overlaid by those of the
 * asking session's agent, with the model the caller chose. Both come from the caller.
 */
export function requestSettings(
  options: Pick<ChatOptions, "config" | "sessionConfig" | "globalConfig">,
): ModelConfig {
  // The built-in defaults stand under both, so a request always carries every setting.
  return {
    ...makeDefaultModelConfig(),
    ...(options.globalConfig ?? {}),
    ...(options.sessionConfig ?? {}),
    model: options.config.model,
  };
}

/** Role and text only: pictures are not transmitted. */
export function wireMessages(messages: ChatOptions["messages"]): { role: string; content: string }[] {
  return messages.map((message) => ({ role: message.role, content: messageText(message) }));
}
