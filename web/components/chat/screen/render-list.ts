import { makeMessage, messageText, type ChatMessage, type ContextPrompt } from "@/lib/records";

export interface RenderListInput {
  context: readonly ContextPrompt[];
  hideContext: boolean;
  messages: readonly ChatMessage[];
  greeting: ChatMessage;
  sending: boolean;
  inputText: string;
  sendPreviewBubble: boolean;
}

export interface RenderList {
  items: ChatMessage[];
  /** How many items at the start are the agent's preset prompts. */
  contextCount: number;
  /** How many items come before the messages (preset prompts or the greeting). */
  headCount: number;
}

/** The text of the assistant bubble shown while a send is being handed over. */
export const SENDING_PREVIEW_TEXT = "……";

// Preview bubbles keep one id each, so React keeps their elements while the text changes.
const ASSISTANT_PREVIEW_ID = "preview-assistant";
const USER_PREVIEW_ID = "preview-user";

/** What the message list draws: preset prompts or the greeting, the messages, then the previews. */
export function buildRenderList(input: RenderListInput): RenderList {
  const context: ChatMessage[] = input.hideContext
    ? []
    : input.context.map((prompt, i) => ({ ...makeMessage(), ...prompt, id: prompt.id ?? `context-${i}`, date: prompt.date ?? "" }));
  const items = context.slice();
  const first = input.messages[0];
  if (context.length === 0 && (!first || messageText(first) !== messageText(input.greeting))) {
    items.push({ ...input.greeting });
  }
  const headCount = items.length;
  items.push(...input.messages);
  if (input.sending) {
    items.push({ ...makeMessage({ role: "assistant", content: SENDING_PREVIEW_TEXT, preview: true }), id: ASSISTANT_PREVIEW_ID });
  }
  if (input.inputText.length > 0 && input.sendPreviewBubble) {
    items.push({ ...makeMessage({ role: "user", content: input.inputText, preview: true }), id: USER_PREVIEW_ID });
  }
  return { items, contextCount: context.length, headCount };
}

/** Whether the item at `position` gets the hover actions (stop, or retry, delete, pin, copy). */
export function showsActions(message: ChatMessage, position: number, contextCount: number): boolean {
  return position > 0 && position >= contextCount && !message.preview && messageText(message).length > 0;
}

/** The render position after which the cleared-context divider is drawn, or -1. */
export function clearDividerPosition(contextCount: number, clearContextIndex: number | undefined): number {
  return typeof clearContextIndex === "number" ? contextCount + clearContextIndex - 1 : -1;
}
