import type { ChatClientOptions } from "@/clients/chat/chat-client";
import { useAccessStore } from "@/stores/access";
import { chatEnvironment } from "../environment";

/** How the model clients are made now: the environment's transport and the user's credential. */
export function chatModelOptions(): ChatClientOptions {
  const { provider, openaiApiKey, needCode, accessCode } = useAccessStore.getState();
  return { ...chatEnvironment().models, credential: { provider, openaiApiKey, needCode, accessCode } };
}
