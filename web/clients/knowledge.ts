// The chat service's knowledge paths: bases, their documents, the index stream and the
// segments. Every answer is the service envelope; a `code` of 401 in it (or an HTTP 401 of the
// index stream) is reported through `onUnauthorized` and the answer still handed back.
import type { KnowBase } from "@/lib/records";
import { asEnvelope, listResult, type ServiceEnvelope } from "./envelope";

export const DOCUMENT_PATH = "/api/document";

/** One document of a base, as the front end makes it and the service lists it. */
export interface DocumentFile {
  id: string;
  name: string;
  type: string;
  path: string;
  baseId: string;
  size: number;
  status: string;
  /** ISO 8601 time the document was added. */
  updateAt: string;
  /** Why indexing failed, when the service says so. */
  error?: string;
}

export interface Segment {
  position: number;
  wordCount: number;
  content: string;
}

export interface KnowledgeClientOptions {
  /** The chat service base URL, without a trailing slash. */
  baseUrl: string;
  /** The account's access token. */
  token: string;
  /** Called when the service no longer accepts the token. */
  onUnauthorized?: () => void;
}

export interface IndexCallbacks {
  /** The document's status while indexing: event + ":" + number ("loading:40"). */
  onUpdate: (status: string) => void;
  /** The stream ended with "[DONE]" (status "indexed"), or a plain-text answer arrived. */
  onFinish: (message?: string) => void;
  /** The stream failed, or the service reported that the document could not be indexed. */
  onError: (error: Error) => void;
  signal?: AbortSignal;
}

/** Status of a document whose indexing failed; the reason is in `error`. */
export const FAILED_STATUS = "failed";
export const INDEXED_STATUS = "indexed";
export const UPLOADED_STATUS = "uploaded";

/** The service said the document cannot be indexed (damaged, encrypted, empty...). */
export class IndexFailedError extends Error {
  override name = "IndexFailedError";
}

export class KnowledgeClient {
  constructor(private readonly options: KnowledgeClientOptions) {}

  saveBase(base: Partial<KnowBase> & Pick<KnowBase, "id">): Promise<ServiceEnvelope> {
    return this.json("POST", "/saveBase", base);
  }

  deleteBase(id: string): Promise<ServiceEnvelope> {
    return this.json("DELETE", `/deleteBase/${encodeURIComponent(id)}`);
  }

  async getBases(): Promise<KnowBase[]> {
    return listResult<KnowBase>(await this.json("GET", "/getBases"));
  }

  /**
   * The bases for a display that must not send anyone anywhere: rejects on any failure (so
   * nothing wrong is cached) instead of reporting a refused sign-in.
   */
  async readBases(signal?: AbortSignal): Promise<KnowBase[]> {
    const response = await fetch(this.url("/getBases"), { headers: this.headers(), signal });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const envelope = asEnvelope(await response.json());
    if (envelope.code === 401) throw new Error("the sign-in is no longer valid");
    return listResult<KnowBase>(envelope).filter((base) => typeof base === "object" && base !== null);
  }

  saveDocument(document: DocumentFile): Promise<ServiceEnvelope> {
    return this.json("POST", "/saveDocument", document);
  }

  listDocuments(baseId: string): Promise<ServiceEnvelope<DocumentFile[]>> {
    return this.json("GET", `/listDocuments/${encodeURIComponent(baseId)}`) as Promise<ServiceEnvelope<DocumentFile[]>>;
  }

  deleteDocument(document: Pick<DocumentFile, "id" | "baseId" | "path">): Promise<ServiceEnvelope> {
    return this.json("DELETE", "/deleteDocument", {
      documentId: document.id,
      baseId: document.baseId,
      path: document.path,
    });
  }

  async listSegments(documentId: string): Promise<Segment[]> {
    return listResult<Segment>(await this.json("GET", `/listSegments/${encodeURIComponent(documentId)}`));
  }

  /** Starts indexing and follows its event stream; resolves when the stream has ended. */
  async indexDocument(document: Pick<DocumentFile, "id" | "baseId" | "path">, callbacks: IndexCallbacks): Promise<void> {
    let response: Response;
    try {
      response = await fetch(this.url("/indexDocument"), {
        method: "POST",
        headers: this.headers(),
        body: JSON.stringify({ baseId: document.baseId, documentId: document.id, path: document.path }),
        signal: callbacks.signal,
      });
    } catch (error) {
      callbacks.onError(asError(error));
      return;
    }
    const type = response.headers.get("content-type") ?? "";
    if (type.startsWith("text/plain")) {
      callbacks.onFinish(await response.text());
      return;
    }
    if (response.status !== 200 || !type.startsWith("text/event-stream")) {
      console.error("sse error: ", response.statusText || response.status);
      if (response.status === 401) this.options.onUnauthorized?.();
      const message = await readMessage(response);
      callbacks.onError(new Error(message || `HTTP ${response.status}`));
      return;
    }
    try {
      const ended = await readEvents(response, (data) => {
        if (data === "[DONE]") {
          callbacks.onFinish();
          return true;
        }
        const event = parseIndexEvent(data);
        if (!event) return false;
        if (event.event === "error") {
          callbacks.onError(new IndexFailedError(String(event.content)));
          return true;
        }
        callbacks.onUpdate(`${event.event}:${event.content}`);
        return false;
      });
      if (!ended) callbacks.onError(new Error("the index stream ended before it finished"));
    } catch (error) {
      callbacks.onError(asError(error));
    }
  }

  private url(path: string): string {
    return `${this.options.baseUrl}${DOCUMENT_PATH}${path}`;
  }

  private headers(): Record<string, string> {
    return { "Content-Type": "application/json", "X-Access-Token": this.options.token };
  }

  private async json(method: string, path: string, body?: unknown): Promise<ServiceEnvelope> {
    const response = await fetch(this.url(path), {
      method,
      headers: this.headers(),
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const envelope = asEnvelope(await response.json());
    if (envelope.code === 401) this.options.onUnauthorized?.();
    return envelope;
  }
}

interface IndexEvent {
  event: string;
  content: unknown;
}

function parseIndexEvent(data: string): IndexEvent | undefined {
  try {
    const value = JSON.parse(data) as unknown;
    if (typeof value === "object" && value !== null && typeof (value as IndexEvent).event === "string") {
      return value as IndexEvent;
    }
  } catch {
    // not JSON: skipped
  }
  console.warn("[Knowledge] index event skipped:", data.slice(0, 100));
  return undefined;
}

/** Calls `onData` with the data of each event until it returns true (then true) or the stream ends (false). */
async function readEvents(response: Response, onData: (data: string) => boolean): Promise<boolean> {
  const reader = response.body!.pipeThrough(new TextDecoderStream()).getReader();
  let buffer = "";
  let data: string[] = [];
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return false;
    buffer += value;
    let newline: number;
    while ((newline = buffer.search(/\r\n|\r|\n/)) >= 0) {
      const line = buffer.slice(0, newline);
      buffer = buffer.slice(newline + (buffer.startsWith("\r\n", newline) ? 2 : 1));
      if (line === "") {
        const finished = data.length > 0 && onData(data.join("\n"));
        data = [];
        if (finished) {
          await reader.cancel();
          return true;
        }
      } else if (line.startsWith("data:")) {
        data.push(line.slice(line.startsWith("data: ") ? 6 : 5));
      }
    }
  }
}

async function readMessage(response: Response): Promise<string> {
  const text = await response.text().catch(() => "");
  try {
    const message = (JSON.parse(text) as { message?: unknown }).message;
    return typeof message === "string" ? message : "";
  } catch {
    return text.slice(0, 200);
  }
}

function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}
