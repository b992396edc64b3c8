import { buildSettings } from "@/lib/build-settings";
import { messageText, type ChatMessage, type ChatSession } from "@/lib/records";
import type { Outcome } from "../outcome";
import { shareConversation, type SharedLink } from "../share";
import { ModelProvider } from "./constants";
import { GptClient } from "./gpt";
import { LangChainClient } from "./langchain";
import { StreamDiffusionClient } from "./stream-diffusion";
import type { ChatTransportOptions, ModelClient } from "./types";

export interface ChatClientOptions extends ChatTransportOptions {
  /** The product website, which share links point to; the build setting by default. */
  siteUrl?: string;
}

/** The model client of a provider, and the publishing of a conversation to the share square. */
export class ChatClient {
  readonly llm: ModelClient;
  readonly provider: ModelProvider;
  private readonly baseUrl: string;
  private readonly siteUrl: string;

  constructor(provider: ModelProvider | string = ModelProvider.GPT, options: ChatClientOptions = {}) {
    this.provider = provider as ModelProvider;
    this.baseUrl = (options.baseUrl ?? buildSettings.chatBaseUrl).replace(/\/+$/, "");
    this.siteUrl = options.siteUrl ?? buildSettings.siteUrl;
    if (provider === ModelProvider.LangChain) this.llm = new LangChainClient(options);
    else if (provider === ModelProvider.StreamDiffusion) this.llm = new StreamDiffusionClient(options);
    else this.llm = new GptClient(options);
  }

  /**
   * Publishes the conversation to the share square through the share client. The value is the
   * link (with the id and the delete key), or undefined when the service answered without an
   * id; a refused or unreachable service is a failure.
   */
  share(messages: readonly Pick<ChatMessage, "role" | "content">[], avatar: string | null = null, title?: string): Promise<Outcome<SharedLink | undefined>> {
    const texts = messages.map((message) => ({ role: message.role, text: messageText(message) }));
    return shareConversation({ baseUrl: this.baseUrl, siteUrl: this.siteUrl }, texts, avatar, title);
  }
}

/** Which provider answers a session: knowledge bases and the default settings go to the chat service's own dialect. */
export function providerForSession(session: Pick<ChatSession, "knowledge" | "mask">): ModelProvider {
  const agent = session.mask;
  if (session.knowledge || agent?.provider === ModelProvider.LangChain || agent?.modelConfig?.provider?.id === ModelProvider.LangChain) {
    return ModelProvider.LangChain;
  }
  if (agent?.provider === ModelProvider.StreamDiffusion) return ModelProvider.StreamDiffusion;
  return ModelProvider.GPT;
}

export function clientForSession(session: Pick<ChatSession, "knowledge" | "mask">, options: ChatClientOptions = {}): ChatClient {
  return new ChatClient(providerForSession(session), options);
}
