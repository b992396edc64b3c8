// The answers of the chat service's data, account, document, gallery and agent paths.

export interface ServiceEnvelope<T = unknown> {
  /** The service accepted the call. */
  success: boolean;
  /** The payload. */
  result: T;
  /** Read by some callers: 200 is a valid login, 401 a login that is no longer valid. */
  code?: number;
  [field: string]: unknown;
}

/** The envelope in an answer; an answer that is not a JSON object is a failed call. */
export function asEnvelope<T>(data: unknown): ServiceEnvelope<T> {
  if (typeof data !== "object" || data === null || Array.isArray(data)) {
    throw new Error(`the answer is not a JSON object (${typeof data === "string" ? "text" : typeof data})`);
  }
  return data as ServiceEnvelope<T>;
}

/** The list in a list read; a missing or null `result` is an empty list. */
export function listResult<T>(envelope: ServiceEnvelope<unknown>): T[] {
  const { result } = envelope;
  if (result === undefined || result === null) return [];
  if (!Array.isArray(result)) throw new Error("the answer's result is not a list");
  return result as T[];
}

/** The answer the client gives itself for a write it did not need to send. */
export function acceptedLocally(): ServiceEnvelope<boolean> {
  return { success: true, result: true };
}
