// The speech gateway's messages: JSON text frames {header, payload}; audio travels in binary
// frames. Names and fields are the gateway's.
import { uuid32 } from "@/lib/uuid32";

export const STATUS_SUCCESS = 20000000;

export interface SpeechSettings {
  /** The chat service base URL; the token comes from "/public/nls/token" below it. */
  chatBaseUrl: string;
  /** The gateway's WebSocket URL, e.g. "ws://127.0.0.1:8174/ws/v1". */
  gatewayUrl: string;
  appKey: string;
}

export interface SpeechEvent {
  name: string;
  status?: number;
  result?: string;
  statusText?: string;
}

export function transcriptionStart(appKey: string, taskId: string) {
  return {
    header: { namespace: "SpeechTranscriber", name: "StartTranscription", appkey: appKey, message_id: uuid32(), task_id: taskId },
    payload: {
      format: "PCM",
      sample_rate: 16000,
      enable_intermediate_result: false,
      enable_punctuation_prediction: true,
      enable_inverse_text_normalization: true,
      max_sentence_silence: 500,
    },
  };
}

export function synthesisStart(appKey: string, taskId: string, voice: string, text: string) {
  return {
    header: { message_id: uuid32(), task_id: taskId, namespace: "SpeechSynthesizer", name: "StartSynthesis", appkey: appKey },
    payload: {
      voice,
      text,
      format: "MP3",
      sample_rate: 16000,
      volume: 100,
      speech_rate: 0,
      pitch_rate: 0,
      enable_subtitle: true,
      platform: "javascript",
    },
  };
}

export function synthesisStop(appKey: string, taskId: string) {
  return { header: { message_id: uuid32(), task_id: taskId, namespace: "SpeechSynthesizer", name: "StopSynthesis", appkey: appKey } };
}

/** The parts of an event frame the clients act on; nothing for a frame that is no event. */
export function readEvent(data: string): SpeechEvent | undefined {
  try {
    const parsed = JSON.parse(data) as { header?: Record<string, unknown>; payload?: Record<string, unknown> };
    const header = parsed?.header;
    if (!header || typeof header.name !== "string") return undefined;
    return {
      name: header.name,
      status: typeof header.status === "number" ? header.status : undefined,
      statusText: typeof header.status_text === "string" ? header.status_text : undefined,
      result: typeof parsed.payload?.result === "string" ? parsed.payload.result : undefined,
    };
  } catch {
    return undefined;
  }
}

/** The gateway URL with the access token as its "token" query parameter. */
export function gatewayUrlWithToken(gatewayUrl: string, token: string): string {
  return `${gatewayUrl}${gatewayUrl.includes("?") ? "&" : "?"}token=${encodeURIComponent(token)}`;
}

/** A short-lived access token, fetched without the sign-in header; the body is the token. */
export async function fetchSpeechToken(chatBaseUrl: string, fetchImpl: typeof fetch = fetch): Promise<string> {
  const response = await fetchImpl(`${chatBaseUrl}/public/nls/token`);
  if (!response.ok) throw new Error(`speech token: HTTP ${response.status}`);
  const token = (await response.text()).trim();
  if (!token) throw new Error("speech token: empty answer");
  return token;
}

export type WebSocketFactory = (url: string) => WebSocket;
export const browserWebSocket: WebSocketFactory = (url) => new WebSocket(url);
