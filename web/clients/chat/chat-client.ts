import { buildSettings } from "@/lib/build-settings";
import { messageText, type ChatMessage, type ChatSession } from "@/lib/records";
import { ModelProvider } from "./constants";
import { GptClient } from "./gpt";
import { LangChainClient } from "./langchain";
import { StreamDiffusionClient } from "./stream-diffusion";
import type { ChatTransportOptions, ModelClient } from "./types";

export const SHARE_PATH = "/public/share/conversations";
/** Longer first questions are cut to this many characters for the shared title. */
export const SHARE_TITLE_LIMIT = 180;

export interface ShareItem {
  from: "human" | "gpt";
  value: string;
}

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
   * Publishes the conversation and returns its link, or undefined when the service answered
   * without an id. A failed request rejects.
   */
  async share(messages: Pick<ChatMessage, "role" | "content">[], avatar: string | null = null, title?: string) {
    const items: ShareItem[] = messages.map((message) => ({
      from: message.role === "user" ? "human" : "gpt",
      value: messageText(message),
    }));
    items.push({ from: "human", value: `分享自 [Quorvel]: ${this.siteUrl}` });
    const first = items[0].value;
    const shareTitle =
      title ?? (first.length > SHARE_TITLE_LIMIT ? `${first.slice(0, SHARE_TITLE_LIMIT)}...` : first);

    const response = await fetch(this.baseUrl + SHARE_PATH, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ avatar, title: shareTitle, content: { items } }),
    });
    const answer: unknown = await response.json();
    const id = typeof answer === "object" && answer !== null ? (answer as { id?: unknown }).id : undefined;
    if (id === undefined || id === null || id === "") return undefined;
    return `${this.siteUrl}/share/chat?id=${encodeURIComponent(String(id))}`;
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
