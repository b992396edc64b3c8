import { DialectClient, textField, type Dialect } from "./completion";
import { requestSettings, wireMessages } from "./settings";
import type { ChatTransportOptions } from "./types";

function firstChoice(json: unknown): unknown {
  if (typeof json !== "object" || json === null) return undefined;
  const choices = (json as { choices?: unknown }).choices;
  return Array.isArray(choices) ? choices[0] : undefined;
}

function choiceField(json: unknown, field: "delta" | "message"): unknown {
  const choice = firstChoice(json);
  return typeof choice === "object" && choice !== null ? (choice as Record<string, unknown>)[field] : undefined;
}

/** The OpenAI completion dialect. */
export const gptDialect: Dialect = {
  payloadLabel: "[Request] openai payload: ",
  contentTypeLabel: "[OpenAI] request response content type: ",
  body(options) {
    const settings = requestSettings(options);
    return {
      messages: wireMessages(options.messages),
      stream: options.config.stream,
      model: settings.model,
      temperature: settings.temperature,
      presence_penalty: settings.presence_penalty,
      frequency_penalty: settings.frequency_penalty,
      top_p: settings.top_p,
    };
  },
  piece: (event) => textField(choiceField(event, "delta")),
  answer: (json) => textField(choiceField(json, "message")),
};

export class GptClient extends DialectClient {
  constructor(options: ChatTransportOptions = {}) {
    super(gptDialect, options);
  }
}
