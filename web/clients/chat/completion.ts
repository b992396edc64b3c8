// One chat completion request against the chat service, streamed or whole. The model
// clients differ only in their dialect: the body they send and where the text sits in an
// answer. Every outcome, including every failure, ends in the caller's callbacks.
import Locale from "@/locales";
import { buildSettings } from "@/lib/build-settings";
import { CHAT_PATH_PREFIX, ChatPath, ChatPathInvoke, EMPTY_RESPONSE, REQUEST_TIMEOUT_MS } from "./constants";
import { fetchEventStream, EVENT_STREAM_TYPE } from "./event-stream";
import { formatAsJsonBlock } from "./format";
import { failureOf, type FailureKind } from "../outcome";
import { chatRequestHeaders } from "./headers";
import { displayFrames, RevealLoop } from "./reveal";
import type { ChatCredential, ChatOptions, ChatTransportOptions, FrameScheduler, ModelClient } from "./types";

/** What a log may say about a request body: the model, the flags and how many messages; no text. */
export function payloadSummary(payload: Record<string, unknown>): Record<string, unknown> {
  const messages = payload.messages;
  return {
    model: payload.model,
    stream: payload.stream,
    messages: Array.isArray(messages) ? messages.length : 0,
    ...(payload.baseId !== undefined ? { baseId: payload.baseId } : {}),
  };
}

export interface Dialect {
  /** Prefix of the logged request body. */
  payloadLabel: string;
  /** Prefix of the logged content type of the answer. */
  contentTypeLabel: string;
  body(options: ChatOptions): Record<string, unknown>;
  /** The text of one streamed event. */
  piece(event: unknown): string;
  /** The text of a whole answer. */
  answer(json: unknown): string;
}

export class CompletionTransport {
  readonly baseUrl: string;
  readonly timeoutMs: number;
  readonly frames: FrameScheduler;
  private readonly credential: ChatCredential;

  constructor(options: ChatTransportOptions = {}) {
    this.credential = options.credential ?? {};
    this.baseUrl = (options.baseUrl ?? buildSettings.chatBaseUrl).replace(/\/+$/, "");
    this.timeoutMs = options.timeoutMs ?? REQUEST_TIMEOUT_MS;
    this.frames = options.frames ?? displayFrames;
  }

  path(path: string): string {
    return this.baseUrl + CHAT_PATH_PREFIX + path;
  }

  async chat(dialect: Dialect, options: ChatOptions): Promise<void> {
    let controller: AbortController;
    let body: string;
    let headers: Record<string, string>;
    try {
      const payload = dialect.body(options);
      // The body holds the user's messages: only its shape is logged.
      console.log(dialect.payloadLabel, payloadSummary(payload));
      body = JSON.stringify(payload);
      headers = chatRequestHeaders(options.config.model, this.credential);
      if (options.baseId && options.accountToken) headers["X-Access-Token"] = options.accountToken;
      controller = new AbortController();
      options.onController?.(controller);
    } catch (error) {
      console.error("[Request] failed to make a chat request", error);
      options.onError?.(asError(error));
      return;
    }
    if (options.config.stream) this.stream(dialect, options, body, headers, controller);
    else await this.invoke(dialect, options, body, headers, controller);
  }

  private async invoke(
    dialect: Dialect,
    options: ChatOptions,
    body: string,
    headers: Record<string, string>,
    controller: AbortController,
  ) {
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, this.timeoutMs);
    let text: string;
    try {
      const response = await fetch(this.path(ChatPathInvoke), { method: "POST", headers, body, signal: controller.signal });
      clearTimeout(timer);
      text = dialect.answer(await response.json());
    } catch (error) {
      clearTimeout(timer);
      options.onError?.(controller.signal.aborted ? abortError(timedOut, this.timeoutMs) : asError(error));
      return;
    }
    options.onFinish(text);
  }

  private stream(
    dialect: Dialect,
    options: ChatOptions,
    body: string,
    headers: Record<string, string>,
    controller: AbortController,
  ) {
    let finished = false;
    let failed = false;
    const reveal = new RevealLoop(this.frames, {
      onUpdate: options.onUpdate,
      onEmpty: () => options.onError?.(new ChatError(EMPTY_RESPONSE, "bad-answer")),
    });
    const finish = () => {
      if (finished || failed) return;
      finished = true;
      clearTimeout(timer);
      reveal.finish();
      options.onFinish(reveal.wholeText);
    };
    // A stop by the user or by the timer keeps what has arrived.
    const timer = setTimeout(() => controller.abort(), this.timeoutMs);
    controller.signal.addEventListener("abort", finish);
    reveal.start();

    void fetchEventStream(this.path(ChatPath), {
      method: "POST",
      headers,
      body,
      signal: controller.signal,
      onOpen: async (response) => {
        clearTimeout(timer);
        const contentType = response.headers.get("content-type") ?? "";
        console.log(dialect.contentTypeLabel, contentType);
        if (contentType.startsWith("text/plain")) {
          reveal.replace(await response.text());
          finish();
          return false;
        }
        if (!response.ok || response.status !== 200 || !contentType.startsWith(EVENT_STREAM_TYPE)) {
          reveal.replace(await failureText(response, reveal.wholeText));
          finish();
          return false;
        }
        return true;
      },
      onMessage: (event) => {
        if (event.data === "[DONE]" || finished) return finish();
        let json: unknown;
        try {
          json = JSON.parse(event.data);
        } catch (error) {
          console.error("[Request] parse error", `(${event.data.length} characters)`, describeError(error));
          return;
        }
        const piece = dialect.piece(json);
        if (piece) reveal.receive(piece);
      },
      onClose: finish,
      onError: (error) => {
        if (finished || failed) return;
        failed = true;
        clearTimeout(timer);
        reveal.stop();
        options.onError?.(asError(error));
      },
    });
  }
}

/** What a refused or unexpected answer shows as the reply: the status in words and the body. */
async function failureText(response: Response, shownSoFar: string): Promise<string> {
  const pieces = [shownSoFar];
  if (response.status === 401) pieces.push(Locale.Error.Unauthorized);
  const text = await response.text();
  let parsed: unknown;
  let isJson = false;
  try {
    parsed = JSON.parse(text);
    isJson = true;
  } catch {
    // not JSON: shown as it came
  }
  if (isJson) pieces.push(formatAsJsonBlock(parsed));
  else if (text) pieces.push(text);
  return pieces.join("\n\n");
}

/** The error a chat request ends with: its text is shown in the reply, its kind decides. */
export class ChatError extends Error {
  constructor(
    message: string,
    readonly kind: FailureKind,
  ) {
    super(message);
    this.name = "ChatError";
  }
}

/** What kind of failure ended a chat request (a stop by the user is "aborted"). */
export function failureKindOf(error: unknown): FailureKind {
  return error instanceof ChatError ? error.kind : failureOf(error).kind;
}

function abortError(timedOut: boolean, timeoutMs: number): Error {
  // A stop is not a failure; a timeout is one.
  return timedOut
    ? new ChatError(`no answer from the chat service within ${Math.round(timeoutMs / 1000)} s`, "timeout")
    : new ChatError("the request was aborted", "aborted");
}

function asError(error: unknown): Error {
  if (error instanceof ChatError) return error;
  const kind = failureOf(error).kind;
  if (error instanceof Error) return new ChatError(error.message, kind);
  return new ChatError(typeof error === "string" ? error : formatAsJsonBlock(error), kind);
}

/** The `content` of a record, or "" when it has none that is text. */
export function textField(record: unknown, field = "content"): string {
  if (typeof record !== "object" || record === null) return "";
  const value = (record as Record<string, unknown>)[field];
  return typeof value === "string" ? value : "";
}

/** A model client that speaks one dialect to the chat service's completion paths. */
export class DialectClient implements ModelClient {
  private readonly transport: CompletionTransport;

  constructor(
    private readonly dialect: Dialect,
    options: ChatTransportOptions = {},
  ) {
    this.transport = new CompletionTransport(options);
  }

  chat(options: ChatOptions): Promise<void> {
    return this.transport.chat(this.dialect, options);
  }
}

// A parse error's message may quote the text it choked on; only its kind is logged.
function describeError(error: unknown): string {
  return error instanceof Error ? error.name : typeof error;
}
