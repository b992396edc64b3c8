import Locale from "@/locales";
import { makeMessage, type ChatMessage } from "@/lib/records";

let greeting: ChatMessage | undefined;

/**
 * The assistant's hello shown at the top of a chat; made once per run, on the first chat
 * shown, never stored or sent. (Not at start: dating it loads the webview's date formatting,
 * which a screen without a chat does not need.)
 */
export function greetingMessage(): ChatMessage {
  greeting ??= makeMessage({ role: "assistant", content: Locale.Store.BotHello });
  return greeting;
}
