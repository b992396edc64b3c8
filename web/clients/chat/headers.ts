import { useAccessStore } from "@/stores/access";
import { useChatStore } from "@/stores/chat";

export type ChatHeaders = Record<string, string>;

/**
 * The headers of chat requests: JSON both ways and, when the user has their own key or an
 * access code, the credential. The sign-in token is not among them.
 *
 * @param model the model of the session that asks (the current session's when absent);
 *   Gemini models never get a credential.
 */
export function chatRequestHeaders(model: string = currentSessionModel()): ChatHeaders {
  const headers: ChatHeaders = { "Content-Type": "application/json", Accept: "application/json" };
  if (model.startsWith("gemini")) return headers;

  const access = useAccessStore.getState();
  const isAzure = access.provider === "Azure";
  const credential = credentialOf(access);
  if (credential) {
    headers[isAzure ? "api-key" : "Authorization"] = isAzure ? credential : `Bearer ${credential}`;
  }
  return headers;
}

function credentialOf(access: { openaiApiKey?: string; needCode?: boolean; accessCode?: string }): string {
  const apiKey = (access.openaiApiKey ?? "").trim();
  if (apiKey) return apiKey;
  const accessCode = access.accessCode ?? "";
  if (access.needCode && accessCode) return `nk-${accessCode}`.trim();
  return "";
}

function currentSessionModel(): string {
  const { sessions, currentSessionIndex } = useChatStore.getState();
  const model = sessions[currentSessionIndex]?.mask?.modelConfig?.model;
  return typeof model === "string" ? model : "";
}
