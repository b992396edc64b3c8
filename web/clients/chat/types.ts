import type { ChatMessage } from "@/lib/records";
import type { ModelConfig } from "@/lib/model-config";

/** What a request needs of the model settings: the model and whether to stream; the rest is optional. */
export type RequestConfig = Partial<ModelConfig> & Pick<ModelConfig, "model" | "stream">;

export interface ChatOptions {
  /** The conversation to send, in order; only the text of each message is transmitted. */
  messages: Pick<ChatMessage, "role" | "content">[];
  config: RequestConfig;
  /** Passed through unchanged. */
  tools?: unknown;
  /** The knowledge base to answer from. */
  baseId?: string;
  /**
   * The sign-in token, sent as "X-Access-Token" only together with `baseId`: the service
   * answers from a base only for the account that owns it (or for a built-in one).
   */
  accountToken?: string;
  /**
   * The model settings of the agent of the session that asks. The numeric settings of a
   * request come from them, over `globalConfig`.
   */
  sessionConfig?: Partial<ModelConfig> | null;
  /** The global model settings of this moment (the app configuration's). */
  globalConfig?: Partial<ModelConfig>;
  /** The whole text so far and the piece just revealed; at most once per display frame. */
  onUpdate?: (text: string, piece: string) => void;
  /** Called once, with the whole reply. */
  onFinish: (text: string) => void;
  onError?: (error: Error) => void;
  /** Receives the handle that stops this request, before anything is sent. */
  onController?: (controller: AbortController) => void;
}

export interface ModelClient {
  /** Returns once the request has been started (streamed) or answered (not streamed). */
  chat(options: ChatOptions): Promise<void>;
}

/** Schedules a callback for the next display frame. */
export type FrameScheduler = (callback: () => void) => void;

export interface ChatTransportOptions {
  /** The chat service base URL; the build setting by default. */
  baseUrl?: string;
  /** Until the response headers; 60 s by default. Tests shorten it. */
  timeoutMs?: number;
  /** The display's frame callback by default. */
  frames?: FrameScheduler;
  /** The local prediction server's address (StreamDiffusion only). */
  predictionUrl?: string;
  /** The user's own key or access code, sent as the request's credential. */
  credential?: ChatCredential;
}

/** What of the access settings a chat request carries; absent fields mean none. */
export interface ChatCredential {
  provider?: string;
  openaiApiKey?: string;
  needCode?: boolean;
  accessCode?: string;
}
