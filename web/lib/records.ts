// The records a conversation is made of. They are plain data: kept in local storage,
// sent whole as JSON to the chat data service and read by the chat screens.
import { nanoid } from "nanoid";
import Locale, { getLang } from "@/locales";
import { makeDefaultModelConfig, type ModelConfig } from "./model-config";

/** A new id: 21 random characters from A–Z, a–z, 0–9, "_" and "-". */
export function newRecordId(): string {
  return nanoid();
}

export type MessageRole = "system" | "user" | "assistant";

/** Also the order role pickers offer. */
export const MESSAGE_ROLES: readonly MessageRole[] = ["system", "user", "assistant"];

export type MessagePart =
  | { type: "text"; text: string }
  | { type: "image_url"; image_url: { url: string } };

export interface ChatMessage {
  id: string;
  /** The webview's locale date-time string, not an ISO one. */
  date: string;
  role: MessageRole;
  /** Plain text, or parts whose first is the text and the others images. */
  content: string | MessagePart[];
  streaming?: boolean;
  /** Failed messages are never sent again as context. */
  isError?: boolean;
  sessionId?: string;
  /** On replies: the model that was asked. */
  model?: string;
  /** Only on the chat screen's transient bubbles; never stored. */
  preview?: boolean;
}

/** A preset prompt of an agent; ids and dates exist only on prompts made in this front end. */
export interface ContextPrompt {
  role: MessageRole;
  content: string;
  id?: string;
  date?: string;
}

export interface SessionStat {
  tokenCount: number;
  wordCount: number;
  charCount: number;
}

export interface Agent {
  id: string;
  /** An object-store path (".png"/".jpg") or an emoji as hex code points joined by "-". */
  avatar: string;
  name: string;
  context: ContextPrompt[];
  syncGlobalConfig?: boolean;
  modelConfig?: ModelConfig | null;
  lang: string;
  builtin: boolean;
  /** Milliseconds since the epoch when made here; an ISO 8601 text when it comes from the service. */
  createdAt: number | string;
  hideContext?: boolean | null;
  tools?: unknown;
  provider?: string | null;
  userId?: string | null;
  category?: string | null;
  examples?: string[] | null;
  /** A knowledge base id, or "none" when the user chose none. */
  knowledgeId?: string | null;
  status?: string | null;
  voice?: string;
}

/** A knowledge base; the service may add fields, which are kept as received. */
export interface KnowBase {
  id: string;
  name: string;
  builtin?: boolean;
  [field: string]: unknown;
}

export interface ChatSession {
  id: string;
  topic: string;
  /** The summary of older history. */
  memoryPrompt: string;
  messages: ChatMessage[];
  stat: SessionStat;
  lastUpdate: number;
  /** Messages before this index are covered by the memory. */
  lastSummarizeIndex: number;
  /** The session's own copy of the agent it started from. */
  mask: Agent;
  knowledge?: KnowBase;
  /** Messages before this index are no longer sent as context. */
  clearContextIndex?: number;
  asr?: boolean;
  tts?: boolean;
}

export const DEFAULT_AGENT_AVATAR = "gpt-bot";

/** A message with a fresh id, dated now, from the user and empty unless `override` says otherwise. */
export function makeMessage(override: Partial<ChatMessage> = {}): ChatMessage {
  return {
    id: newRecordId(),
    date: new Date().toLocaleString(),
    role: "user",
    content: "",
    ...override,
  };
}

/** An agent as the editor starts it. */
export function makeNewAgent(): Agent {
  return {
    id: newRecordId(),
    avatar: DEFAULT_AGENT_AVATAR,
    name: Locale.Mask.Item.DefaultTitle,
    context: [],
    lang: getLang(),
    builtin: false,
    createdAt: Date.now(),
  };
}

/**
 * The persona of a session not started from an agent. The chat store passes the global
 * model settings of this moment; the built-in defaults stand in where there are none.
 */
export function makeDefaultAgent(modelConfig: ModelConfig = makeDefaultModelConfig()): Agent {
  return {
    ...makeNewAgent(),
    syncGlobalConfig: true,
    modelConfig,
  };
}

export function makeEmptyStat(): SessionStat {
  return { tokenCount: 0, wordCount: 0, charCount: 0 };
}

export function makeEmptySession(modelConfig?: ModelConfig): ChatSession {
  return {
    id: newRecordId(),
    topic: Locale.Store.DefaultTopic,
    memoryPrompt: "",
    messages: [],
    stat: makeEmptyStat(),
    lastUpdate: Date.now(),
    lastSummarizeIndex: 0,
    mask: makeDefaultAgent(modelConfig),
  };
}

/** The text of a message: the content itself, or its first text part, or "". */
export function messageText(message: Pick<ChatMessage, "content">): string {
  const { content } = message;
  if (typeof content === "string") return content;
  if (!Array.isArray(content)) return "";
  for (const part of content) {
    if (part?.type === "text") return typeof part.text === "string" ? part.text : "";
  }
  return "";
}

/** The picture URLs of a message, in order; "" where a part lacks its URL. */
export function messageImages(message: Pick<ChatMessage, "content">): string[] {
  const { content } = message;
  if (!Array.isArray(content)) return [];
  return content
    .filter((part) => part?.type === "image_url")
    .map((part) => (part.type === "image_url" ? (part.image_url?.url ?? "") : ""));
}
