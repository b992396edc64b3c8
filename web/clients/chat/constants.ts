import { DEFAULT_MODEL_NAMES, DEFAULT_PROVIDER, type ModelChoice } from "@/lib/model-config";

/** Which model client answers a session. */
export enum ModelProvider {
  GPT = "GPT",
  LangChain = "LangChain",
  StreamDiffusion = "StreamDiffusion",
}

/** Below the chat service base URL. */
export const CHAT_PATH_PREFIX = "/public/chat/gpt/";
/** Streamed replies. */
export const ChatPath = "v1/chat/completions";
/** Replies without streaming. */
export const ChatPathInvoke = "invoke/v1/chat/completions";

/** From the start of a request until its response headers arrive. */
export const REQUEST_TIMEOUT_MS = 60_000;

/** Each frame reveals about this fraction (1/n) of the text still waiting. */
export const REVEAL_DIVISOR = 60;

/** The local prediction server behind agents whose provider is "StreamDiffusion". */
export const PREDICTION_URL = "http://127.0.0.1:9090/api/predict";
/** How many pictures one StreamDiffusion reply holds. */
export const PREDICTION_ROUNDS = 6;

/** The models offered by default; also the default `models` of the settings. */
export const defaultModelList: readonly ModelChoice[] = DEFAULT_MODEL_NAMES.map((name) => ({
  name,
  available: true,
  provider: { ...DEFAULT_PROVIDER },
}));

/** The error text of a reply that ended without any text. */
export const EMPTY_RESPONSE = "empty response from server";
