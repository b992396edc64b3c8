export {
  useChatStore,
  makeInitialChatState,
  indexAfterMove,
  indexAfterDelete,
  DELETE_UNDO_MS,
  type ChatState,
  type ChatOperations,
  type SessionChange,
} from "./store";
export { chatEnvironment, setChatEnvironment, type ChatEnvironment, type ReadingQueue } from "./environment";
export {
  appendMessages,
  cachedMessages,
  closeMessageDb,
  countSessionMessages,
  dropSessionMessages,
  flushMessageWrites,
  loadSessionMessages,
  messagesReady,
  refreshFromService,
  removeMessages,
  replaceSessionMessages,
  sessionMessages,
  setCachedMessages,
  updateMessages,
} from "./messages";
export * from "./session-actions";
export { greetingMessage } from "./greeting";
