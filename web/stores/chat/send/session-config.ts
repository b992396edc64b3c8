import type { ChatSession } from "@/lib/records";
import { useAppConfig, type ModelConfig } from "@/stores/config";

/**
 * The model settings a session's requests are made with: its agent's. Agents from the
 * service may carry none, or an older record lacking newer fields; the global settings
 * fill those gaps.
 */
export function sessionModelConfig(session: Pick<ChatSession, "mask">): ModelConfig {
  return { ...useAppConfig.getState().modelConfig, ...(session.mask?.modelConfig ?? {}) };
}
