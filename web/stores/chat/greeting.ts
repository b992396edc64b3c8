import Locale from "@/locales";
import { makeMessage, type ChatMessage } from "@/lib/records";

/** The assistant's hello shown at the top of a chat; made once per run, never stored or sent. */
export const greetingMessage: ChatMessage = makeMessage({ role: "assistant", content: Locale.Store.BotHello });
