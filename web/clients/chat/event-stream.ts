// Server-Sent Events over a fetch request (the browser's EventSource can only GET). Parsing
// follows the HTML standard's event-stream rules. The reader never reconnects: a chat reply
// that breaks is reported, not silently asked for again.

export const EVENT_STREAM_TYPE = "text/event-stream";

export interface StreamEvent {
  /** The "data" lines joined by line feeds. */
  data: string;
  /** The "event" field, "message" when absent. */
  event: string;
  /** The last event id seen on this stream. */
  id: string;
  /** The "retry" field of this event, when it had a valid one. */
  retry?: number;
}

/**
 * Turns decoded text, chunk by chunk, into events. Lines end in CR, LF or CR LF, also when
 * a CR LF pair is split between chunks; an incomplete event at the end is dropped.
 */
export class EventStreamParser {
  private buffer = "";
  private sawCarriageReturn = false;
  private data: string[] = [];
  private eventType = "";
  private lastEventId = "";
  private retry: number | undefined;
  private started = false;

  constructor(private readonly onEvent: (event: StreamEvent) => void) {}

  push(text: string): void {
    if (!this.started && text.length > 0) {
      this.started = true;
      if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
    }
    if (this.sawCarriageReturn && text.startsWith("\n")) text = text.slice(1);
    this.sawCarriageReturn = false;
    this.buffer += text;

    let start = 0;
    for (let i = 0; i < this.buffer.length; i++) {
      const c = this.buffer.charCodeAt(i);
      if (c !== 10 && c !== 13) continue;
      this.line(this.buffer.slice(start, i));
      if (c === 13) {
        if (i + 1 === this.buffer.length) this.sawCarriageReturn = true;
        else if (this.buffer.charCodeAt(i + 1) === 10) i++;
      }
      start = i + 1;
    }
    this.buffer = this.buffer.slice(start);
  }

  private line(line: string) {
    if (line === "") return this.dispatch();
    if (line.startsWith(":")) return;
    const colon = line.indexOf(":");
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? "" : line.slice(colon + 1);
    if (value.startsWith(" ")) value = value.slice(1);
    switch (field) {
      case "event":
        this.eventType = value;
        break;
      case "data":
        this.data.push(value);
        break;
      case "id":
        if (!value.includes("\0")) this.lastEventId = value;
        break;
      case "retry":
        if (/^[0-9]+$/.test(value)) this.retry = Number(value);
        break;
    }
  }

  private dispatch() {
    const data = this.data;
    const eventType = this.eventType;
    const retry = this.retry;
    this.data = [];
    this.eventType = "";
    this.retry = undefined;
    if (data.length === 0) return;
    this.onEvent({ data: data.join("\n"), event: eventType || "message", id: this.lastEventId, retry });
  }
}

export interface EventStreamRequest {
  method?: string;
  headers?: Record<string, string>;
  body?: string;
  /** Aborting stops the request quietly: no callback runs after it. */
  signal?: AbortSignal;
  /**
   * Sees the response before its body is read. Returning false means the body has been
   * dealt with here and is not to be read as events.
   */
  onOpen?: (response: Response) => Promise<boolean | void> | boolean | void;
  onMessage?: (event: StreamEvent) => void;
  /** The body ended. */
  onClose?: () => void;
  /** The request could not be made or broke. A throw here becomes the returned promise's rejection. */
  onError?: (error: unknown) => void;
}

/**
 * POSTs (or whatever `method` says) and reads the answer as an event stream. Resolves when
 * the body has ended, the request was aborted, or the failure has been handed to `onError`.
 * The connection is kept while the window is hidden: a reply keeps arriving in the background.
 */
export async function fetchEventStream(url: string, request: EventStreamRequest): Promise<void> {
  const { signal } = request;
  const headers: Record<string, string> = { ...request.headers };
  // Only a lowercase key counts, so "Accept" from the caller and this one are both sent.
  if (!("accept" in headers)) headers.accept = EVENT_STREAM_TYPE;

  try {
    const response = await fetch(url, { method: request.method ?? "POST", headers, body: request.body, signal });
    if (signal?.aborted) return;
    const keepReading = await request.onOpen?.(response);
    if (keepReading === false || signal?.aborted) return;
    await readEvents(response, request, signal);
    if (signal?.aborted) return;
    request.onClose?.();
  } catch (error) {
    if (signal?.aborted) return;
    request.onError?.(error);
  }
}

async function readEvents(response: Response, request: EventStreamRequest, signal: AbortSignal | undefined) {
  if (!response.body) return;
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  const parser = new EventStreamParser((event) => {
    if (!signal?.aborted) request.onMessage?.(event);
  });
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parser.push(decoder.decode(value, { stream: true }));
      if (signal?.aborted) return;
    }
    parser.push(decoder.decode());
  } finally {
    reader.releaseLock();
  }
}
