// The share square's requests. The caller passes the chat service's base URL and, where a
// request acts for someone, the token; nothing here reads a store.
import { failed, failureOf, kindOfStatus, succeeded, type Outcome } from "./outcome";

export const SHARE_PUBLIC_PATH = "/public/share/conversations";
export const SHARE_API_PATH = "/api/share/conversations";
/** The delete control's own pair of requests, answered by the chat service. */
export const OWN_CONVERSATIONS_PATH = "/api/conversations";
/** Proves to the service that the caller published the conversation. */
export const DELETE_KEY_HEADER = "X-Share-Delete-Key";
/** Longer first questions are cut to this many characters for the shared title. */
export const SHARE_TITLE_LIMIT = 180;

export interface ShareItem {
  from: "human" | "gpt";
  value: string;
}

export interface SharedConversation {
  id?: string;
  content: { title: string; avatarUrl?: string | null; items: ShareItem[] };
  views: number;
  saves: number;
}

export interface ShareSummary {
  id: string;
  title: string;
  avatar?: string | null;
  creator?: { image?: string | null } | null;
  views: number;
  comments: number;
  createdAt: string;
  saves: number;
}

export interface ShareComment {
  id: string;
  position: number;
  content: string;
  createdAt: string;
  user: { image?: string | null; name?: string | null; username?: string | null };
}

export interface Published {
  id: string;
  /** Given once, at publishing: the only way to delete the conversation later. */
  deleteKey?: string;
}

/** A failed share request; it reads as "Error: <message> (<status>)" like any other error. */
export class ShareRequestError extends Error {
  declare readonly status: number;
  constructor(message: string, status: number) {
    super(message);
    // Not enumerable, so the error's JSON form stays "{}" and its text form is used instead.
    Object.defineProperty(this, "status", { value: status, enumerable: false });
  }
}

export interface ShareAccess {
  baseUrl: string;
  /** Empty when nobody is signed in. */
  token?: string;
}

const UNEXPECTED = "An unexpected error occurred";

/**
 * The share pages' one reading rule: a failed answer is read as JSON and its `error` (with the
 * status) is the failure, else "An unexpected error occurred"; a good answer is parsed as JSON.
 */
export async function readShareAnswer<T>(response: Response): Promise<T> {
  if (!response.ok) {
    let message = UNEXPECTED;
    try {
      const body: unknown = await response.json();
      const error = typeof body === "object" && body !== null ? (body as { error?: unknown }).error : undefined;
      if (typeof error === "string" && error) message = `${error} (${response.status})`;
    } catch {
      // not JSON: the general message stands
    }
    throw new ShareRequestError(message, response.status);
  }
  return (await response.json()) as T;
}

function headers(access: ShareAccess, signedIn: boolean, extra: Record<string, string> = {}): Record<string, string> {
  const out: Record<string, string> = { "Content-Type": "application/json", ...extra };
  if (signedIn) out["X-Access-Token"] = access.token ?? "";
  return out;
}

async function call<T>(access: ShareAccess, method: string, path: string, options: { signedIn?: boolean; body?: unknown; extra?: Record<string, string> } = {}): Promise<T> {
  const response = await fetch(access.baseUrl.replace(/\/+$/, "") + path, {
    method,
    headers: headers(access, options.signedIn ?? false, options.extra),
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
  });
  return readShareAnswer<T>(response);
}

const one = (id: string) => `${SHARE_PUBLIC_PATH}/${encodeURIComponent(id)}`;
const mine = (id: string) => `${SHARE_API_PATH}/${encodeURIComponent(id)}`;

/** The shared title: the given one, else the first item cut to 180 characters plus "...". */
export function shareTitle(items: readonly ShareItem[], title?: string): string {
  if (title !== undefined) return title;
  const first = items[0]?.value ?? "";
  // Counted in characters, not UTF-16 units: a cut through an emoji would send half of it,
  // which is not text the service can read.
  const characters = Array.from(first);
  return characters.length > SHARE_TITLE_LIMIT ? `${characters.slice(0, SHARE_TITLE_LIMIT).join("")}...` : first;
}

/** The items as sent: the messages, then the line that names where they were shared from. */
export function shareItems(messages: readonly { role: string; text: string }[], siteUrl: string): ShareItem[] {
  return [
    ...messages.map((message): ShareItem => ({ from: message.role === "user" ? "human" : "gpt", value: message.text })),
    { from: "human", value: `分享自 [Quorvel]: ${siteUrl}` },
  ];
}

/** What went wrong in a share request, as an outcome: a refusal keeps the service's text and status. */
function shareFailure(error: unknown) {
  if (error instanceof ShareRequestError) return failed(kindOfStatus(error.status), error.message, error.status);
  return failureOf(error);
}

/**
 * Publishes; the answer without an `id` gives undefined. The request carries no token. A
 * refused or failed request is a failure, never "no id".
 */
export async function publishConversation(
  baseUrl: string,
  conversation: { avatar: string | null; title: string; items: ShareItem[] },
): Promise<Outcome<Published | undefined>> {
  try {
    const answer = await call<{ id?: unknown; deleteKey?: unknown } | null>({ baseUrl }, "POST", SHARE_PUBLIC_PATH, {
      body: { avatar: conversation.avatar, title: conversation.title, content: { items: conversation.items } },
    });
    if (answer?.id === undefined || answer.id === null || answer.id === "") return succeeded(undefined);
    return succeeded({ id: String(answer.id), deleteKey: typeof answer.deleteKey === "string" ? answer.deleteKey : undefined });
  } catch (error) {
    return shareFailure(error);
  }
}

export function shareLink(siteUrl: string, id: string): string {
  return `${siteUrl}/share/chat?id=${encodeURIComponent(id)}`;
}

export interface SharedLink extends Published {
  /** The product website's page of the conversation. */
  link: string;
}

/**
 * Shares messages as the square shows them: the items with the closing line naming the site,
 * the title (given, or the first item cut), then the link on the product website. Undefined
 * when the service answered without an id.
 */
export async function shareConversation(
  target: { baseUrl: string; siteUrl: string },
  messages: readonly { role: string; text: string }[],
  avatar: string | null = null,
  title?: string,
): Promise<Outcome<SharedLink | undefined>> {
  const items = shareItems(messages, target.siteUrl);
  const published = await publishConversation(target.baseUrl, { avatar, title: shareTitle(items, title), items });
  if (!published.ok) return published;
  if (!published.value) return succeeded(undefined);
  return succeeded({ ...published.value, link: shareLink(target.siteUrl, published.value.id) });
}

export const listSquare = (access: ShareAccess) => call<ShareSummary[]>(access, "GET", SHARE_PUBLIC_PATH);
export const readShared = (access: ShareAccess, id: string) => call<SharedConversation>(access, "GET", one(id));
/** Signed-in viewers are told apart by their token; the service counts each viewer once. */
export const countView = (access: ShareAccess, id: string) =>
  call<unknown>(access, "POST", `${one(id)}/view`, { signedIn: Boolean(access.token) });
export const readComments = (access: ShareAccess, id: string) => call<ShareComment[]>(access, "GET", `${one(id)}/comments`);

/** The answer as JSON; `error` in it means failure (the caller shows it). */
export async function writeComment(access: ShareAccess, id: string, position: number, content: string): Promise<{ error?: string }> {
  const response = await fetch(access.baseUrl.replace(/\/+$/, "") + `${mine(id)}/comments`, {
    method: "POST",
    headers: headers(access, true),
    body: JSON.stringify({ position, content }),
  });
  try {
    return (await response.json()) as { error?: string };
  } catch {
    return { error: UNEXPECTED };
  }
}

/** Seconds left to delete (positive only for the publisher holding the key), -1 otherwise. */
export const remainingTime = (access: ShareAccess, id: string, deleteKey?: string) =>
  call<{ ttl: number }>(access, "GET", `${one(id)}/ttl`, { signedIn: true, extra: deleteKey ? { [DELETE_KEY_HEADER]: deleteKey } : {} });
/** The delete control's countdown. */
export const deleteTime = (access: ShareAccess, id: string, deleteKey?: string) =>
  call<{ ttl: number }>(access, "GET", `${OWN_CONVERSATIONS_PATH}/${encodeURIComponent(id)}/ttl`, {
    signedIn: true,
    extra: deleteKey ? { [DELETE_KEY_HEADER]: deleteKey } : {},
  });
export const deleteShared = (access: ShareAccess, id: string, deleteKey?: string) =>
  call<unknown>(access, "DELETE", `${OWN_CONVERSATIONS_PATH}/${encodeURIComponent(id)}/delete`, {
    signedIn: true,
    extra: deleteKey ? { [DELETE_KEY_HEADER]: deleteKey } : {},
  });

export const savedState = (access: ShareAccess, id: string) => call<{ saved: boolean }>(access, "GET", `${mine(id)}/save`, { signedIn: true });
export const setSaved = (access: ShareAccess, id: string, saved: boolean) =>
  call<unknown>(access, saved ? "POST" : "DELETE", `${mine(id)}/save`, { signedIn: true });
export const listSaved = (access: ShareAccess) => call<ShareSummary[]>(access, "GET", `${SHARE_API_PATH}/save`, { signedIn: true });
