import type { ChatCredential } from "./types";

export type ChatHeaders = Record<string, string>;

/**
 * The headers of chat requests: JSON both ways and, when the user has their own key or an
 * access code, the credential. The sign-in token is not among them.
 *
 * @param model the model of the session that asks; Gemini models never get a credential.
 * @param credential the user's own key or access code, as the settings hold them now.
 */
export function chatRequestHeaders(model: string, credential: ChatCredential = {}): ChatHeaders {
  const headers: ChatHeaders = { "Content-Type": "application/json", Accept: "application/json" };
  if (model.startsWith("gemini")) return headers;

  const isAzure = credential.provider === "Azure";
  const secret = secretOf(credential);
  if (secret) {
    headers[isAzure ? "api-key" : "Authorization"] = isAzure ? secret : `Bearer ${secret}`;
  }
  return headers;
}

function secretOf(credential: ChatCredential): string {
  const apiKey = (credential.openaiApiKey ?? "").trim();
  if (apiKey) return apiKey;
  const accessCode = credential.accessCode ?? "";
  if (credential.needCode && accessCode) return `nk-${accessCode}`.trim();
  return "";
}
