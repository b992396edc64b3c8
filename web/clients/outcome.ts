// One outcome type for every call to a service. A caller switches on `kind`, never on the
// text of an error: the text is for the log, and carries no message body, token or key.

export type FailureKind =
  /** The caller (or the user's Stop) cancelled it. */
  | "aborted"
  /** No answer within the time allowed. */
  | "timeout"
  /** No credential, or the service no longer accepts it (HTTP 401/403). */
  | "unauthorized"
  /** The service could not be reached. */
  | "network"
  /** The service answered and said no (another non-2xx status, or `success` false). */
  | "refused"
  /** An answer that is not what the contract promises (not JSON, no list). */
  | "bad-answer";

export interface Failure {
  ok: false;
  kind: FailureKind;
  /** For the log. */
  reason: string;
  /** The HTTP status, when there was an answer. */
  status?: number;
}

export type Outcome<T> = { ok: true; value: T } | Failure;

export const succeeded = <T>(value: T): Outcome<T> => ({ ok: true, value });

export const failed = (kind: FailureKind, reason: string, status?: number): Failure => ({
  ok: false,
  kind,
  reason,
  ...(status !== undefined ? { status } : {}),
});

/** The kind of an HTTP status that is not a success. */
export function kindOfStatus(status: number): FailureKind {
  return status === 401 || status === 403 ? "unauthorized" : "refused";
}

/** What went wrong in a call that threw: a fetch error, an abort, a time limit, a parse error. */
export function failureOf(error: unknown): Failure {
  if (isFailure(error)) return error;
  if (error instanceof Error) {
    if (error.name === "AbortError") return failed("aborted", "cancelled");
    if (error.name === "TimeoutError") return failed("timeout", error.message);
    // fetch rejects with a TypeError when the service cannot be reached.
    if (error instanceof TypeError) return failed("network", error.message);
    if (error instanceof SyntaxError) return failed("bad-answer", "the answer is not JSON");
    return failed("bad-answer", error.message);
  }
  return failed("bad-answer", String(error));
}

export function isFailure(value: unknown): value is Failure {
  return typeof value === "object" && value !== null && (value as Failure).ok === false && "kind" in value;
}

/** An error that carries its outcome, for the places (query functions) that must throw. */
export class ServiceError extends Error {
  readonly kind: FailureKind;
  readonly status?: number;
  constructor(failure: Failure) {
    super(`${failure.kind}: ${failure.reason}`);
    this.name = "ServiceError";
    this.kind = failure.kind;
    this.status = failure.status;
  }
}
