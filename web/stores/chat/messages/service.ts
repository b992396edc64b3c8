// A signed-in user's sessions as the chat service holds them: its list of a session's
// messages replaces the local one only from a successful answer.
import type { ChatSession } from "@/lib/records";
import { chatEnvironment } from "../environment";
import { db, versionOf } from "./state";
import { loadSessionMessages } from "./reads";
import { replaceSessionMessages } from "./changes";

/** A session's list is asked of the service again after this long. */
export const SERVICE_FRESHNESS_MS = 86_400_000;

const fetchedAtKey = (sessionId: string) => `fetched-at:${sessionId}`;

/**
 * Asks the service for a session's messages when the user is signed in and the last answer
 * is older than a day. Only a successful answer replaces the local list; a failure (or no
 * token) keeps it, and a local change made meanwhile wins over the answer.
 */
export async function refreshFromService(sessionId: string, now = Date.now()): Promise<void> {
  const { data } = chatEnvironment();
  if (!data.signedIn()) return;
  await loadSessionMessages(sessionId);
  const open = await db();
  const fetchedAt = (await open?.getMeta<number>(fetchedAtKey(sessionId)).catch(() => undefined)) ?? 0;
  if (now - fetchedAt < SERVICE_FRESHNESS_MS) return;
  const version = versionOf(sessionId);
  const answer = await data.getMessages(sessionId);
  if (!answer.ok) return;
  if (versionOf(sessionId) !== version) return;
  await replaceSessionMessages(sessionId, answer.value);
  await open?.setMeta(fetchedAtKey(sessionId), now).catch(() => undefined);
}

/** After sign-in: the sessions from the service that came with their messages keep them. */
export async function adoptServiceMessages(sessions: Pick<ChatSession, "id" | "messages">[], now = Date.now()) {
  for (const session of sessions) {
    if (!Array.isArray(session.messages) || session.messages.length === 0) continue;
    await replaceSessionMessages(session.id, session.messages);
    const open = await db();
    await open?.setMeta(fetchedAtKey(session.id), now).catch(() => undefined);
  }
}
