/** The cheaper model that writes titles and summaries for a chat model. */
export function summaryModelFor(model: string): string {
  if (model.startsWith("gpt")) return "qwen-turbo";
  if (model.startsWith("gemini-pro")) return "gemini-pro";
  return model;
}

/** A model's title without the quotes, asterisks and closing punctuation models like to add. */
export function trimTopic(topic: string): string {
  return topic.replace(/^["“”*]+|["“”*]+$/g, "").replace(/[，。！？”“"、,.!?*]*$/, "");
}
