// The one owner of a session's messages. It reads and writes the message database, feeds
// the shared query cache (entry "chat-messages" + session id) that the screens watch, and
// sends the changes of a signed-in user to the chat service. Nothing else writes either.
export { startMessageDb, messagesReady } from "./state";
export { STREAM_WRITE_MS, RETRY_WRITE_MS, flushMessageWrites, closeMessageDb } from "./writes";
export { cachedMessages, sessionMessages, loadSessionMessages, loadNewestMessages, countSessionMessages, type NewestMessages } from "./reads";
export { appendMessages, updateMessages, removeMessages, replaceSessionMessages, setCachedMessages } from "./changes";
export { dropSessionMessages, setAsideSessionMessages, restoreSessionMessages, keepOnlySessionMessages } from "./deleted";
export { SERVICE_FRESHNESS_MS, refreshFromService, adoptServiceMessages } from "./service";
