import { DialectClient, textField, type Dialect } from "./completion";
import { requestSettings, wireMessages } from "./settings";
import type { ChatTransportOptions } from "./types";

/** The chat service's own completion dialect, which serves all ordinary chats. */
export const langChainDialect: Dialect = {
  payloadLabel: "[Request] lang chain payload: ",
  contentTypeLabel: "[LangChain] request response content type: ",
  body(options) {
    const settings = requestSettings(options);
    // The order is the wire format; undefined fields drop out of the JSON, null ones stay.
    return {
      messages: wireMessages(options.messages),
      baseId: options.baseId,
      tools: options.tools,
      stream: options.config.stream,
      model: settings.model,
      temperature: settings.temperature,
      presence_penalty: settings.presence_penalty,
      frequency_penalty: settings.frequency_penalty,
      top_p: settings.top_p,
      provider: settings.provider?.id,
    };
  },
  piece: (event) => textField(event),
  answer: (json) => textField(json),
};

export class LangChainClient extends DialectClient {
  constructor(options: ChatTransportOptions = {}) {
    super(langChainDialect, options);
  }
}
