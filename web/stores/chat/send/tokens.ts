import { messageText, type ChatMessage } from "@/lib/records";

/**
 * A quick token estimate without a tokenizer: per UTF-16 code unit, a quarter for ASCII
 * letters (and the six signs between "Z" and "a"), a half for other ASCII, one and a half
 * for everything else.
 */
export function estimateTokens(text: string): number {
  let tokens = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 128) tokens += 1.5;
    else if (code >= 65 && code <= 122) tokens += 0.25;
    else tokens += 0.5;
  }
  return tokens;
}

/** The estimate of a list of messages: the sum over their texts. */
export function estimateMessagesTokens(messages: readonly Pick<ChatMessage, "content">[]): number {
  let tokens = 0;
  for (const message of messages) tokens += estimateTokens(messageText(message));
  return tokens;
}
