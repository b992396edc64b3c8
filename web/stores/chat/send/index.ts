export { estimateTokens, estimateMessagesTokens } from "./tokens";
export { fillInputTemplate, systemPromptTemplate, knowledgeCutoffTable } from "./template";
export { buildRequestMessages, memoryMessage, type RequestMessage, type ContextSettings } from "./context";
export { ControllerRegistry, chatControllers } from "./controllers";
export { summaryModelFor, trimTopic } from "./topic";
export { updateTopicAndMemory, TITLE_MIN_TOKENS } from "./memory";
export { onUserInput, writeMessages, DEFAULT_VOICE } from "./send";
export { resendMessage } from "./resend";
export { repairUnfinishedMessages, repairSessionMessages, emptyResponseBlock, STALE_REPLY_MS } from "./repair";
export { sessionModelConfig } from "./session-config";

import { onUserInput } from "./send";
import { resendMessage } from "./resend";

/** The send operations the chat screen calls. */
export const ChatActions = { onUserInput, resendMessage } as const;
