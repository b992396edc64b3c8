// The share pages' data. Every request to the share service goes through here: the signed-in
// token is read at call time, reads are cached per address for the page's life (so a page
// that comes back draws at once and reads again behind), a view is counted once, and a
// failure is logged here and handed back as a value the page can show.
import { ChatClient } from "@/clients/chat";
import type { ChatMessage } from "@/lib/records";
import { formatAsJsonBlock } from "@/clients/chat/format";
import {
  countView,
  deleteShared,
  deleteTime,
  listSaved,
  listSquare,
  readComments,
  readShared,
  remainingTime,
  savedState,
  setSaved,
  writeComment,
  type ShareAccess,
  type ShareComment,
  type SharedConversation,
  type ShareSummary,
} from "@/clients/share";
import { CHAT_BASE_URL } from "@/lib/build-settings";
import { currentToken } from "./access";
import { rememberDeleteKey } from "./share-keys";

const access = (): ShareAccess => ({ baseUrl: CHAT_BASE_URL, token: currentToken() });

/** One read of the share pages: the address it is cached under and how it is read. */
export interface ShareRead<T> {
  address: string;
  read: () => Promise<T>;
}

export const shareReads = {
  square: (): ShareRead<ShareSummary[]> => ({ address: "square", read: () => listSquare(access()) }),
  saved: (): ShareRead<ShareSummary[]> => ({ address: "saved", read: () => listSaved(access()) }),
  conversation: (id: string): ShareRead<SharedConversation> => ({ address: `share:${id}`, read: () => readShared(access(), id) }),
  comments: (id: string): ShareRead<ShareComment[]> => ({ address: `comments:${id}`, read: () => readComments(access(), id) }),
};

const cache = new Map<string, unknown>();

export function cachedShareRead<T>(address: string): T | undefined {
  return cache.get(address) as T | undefined;
}

/** Reads and caches; a failure keeps what was cached and comes back as `ok: false`. */
export async function runShareRead<T>({ address, read }: ShareRead<T>): Promise<{ ok: true; value: T } | { ok: false }> {
  try {
    const value = await read();
    cache.set(address, value);
    return { ok: true, value };
  } catch (error) {
    console.error("[Share] read failed", error);
    return { ok: false };
  }
}

// A view is counted once per conversation for the page's life, however often it renders.
const counted = new Set<string>();

export function countViewOnce(id: string): void {
  if (!id || counted.has(id)) return;
  counted.add(id);
  countView(access(), id).catch((error) => console.error("[Share] counting the view failed", error));
}

/**
 * Seconds left for this browser to delete the conversation with its key (`"view"` asks the
 * public path, `"bar"` the signed-in one); 0 when none are left or the service cannot say.
 */
export async function deleteSecondsLeft(id: string, deleteKey: string | undefined, from: "view" | "bar"): Promise<number> {
  try {
    const answer = await (from === "view" ? remainingTime : deleteTime)(access(), id, deleteKey);
    return typeof answer?.ttl === "number" ? answer.ttl : 0;
  } catch {
    return 0;
  }
}

export async function deleteConversation(id: string, deleteKey: string | undefined): Promise<boolean> {
  try {
    await deleteShared(access(), id, deleteKey);
    return true;
  } catch (error) {
    console.error("[Share] delete failed", error);
    return false;
  }
}

/** Whether the signed-in user has saved the conversation; false when signed out or unknown. */
export async function isSaved(id: string): Promise<boolean> {
  try {
    return (await savedState(access(), id)).saved === true;
  } catch {
    return false;
  }
}

export async function saveConversation(id: string, saved: boolean): Promise<boolean> {
  try {
    await setSaved(access(), id, saved);
    return true;
  } catch (error) {
    console.error("[Share] save failed", error);
    return false;
  }
}

/** Posts a comment; the service's refusal comes back as `error`. */
export function postComment(id: string, position: number, content: string): Promise<{ error?: string }> {
  return writeComment(access(), id, position, content);
}

/**
 * Publishes messages as a shared conversation and keeps its delete key in this browser: the
 * link, or the failure as a text to show.
 */
export async function publishMessages(
  messages: readonly Pick<ChatMessage, "role" | "content">[],
): Promise<{ ok: true; link: string | undefined } | { ok: false; message: string }> {
  try {
    const shared = await new ChatClient(undefined, { baseUrl: CHAT_BASE_URL }).share(messages);
    if (!shared.ok) {
      console.error("[Share] publishing failed:", shared.kind, shared.reason);
      return { ok: false, message: shareFailureText(new Error(shared.reason)) };
    }
    if (!shared.value) return { ok: true, link: undefined };
    const { id, deleteKey, link } = shared.value;
    if (deleteKey) rememberDeleteKey(id, deleteKey);
    return { ok: true, link };
  } catch (error) {
    console.error("[Share]", error);
    return { ok: false, message: shareFailureText(error) };
  }
}

/** A failure as the share dialogs show it: a JSON block of the error. */
export const shareFailureText = (error: unknown): string => formatAsJsonBlock(error);
