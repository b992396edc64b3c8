import { messageText } from "@/lib/records";
import { PREDICTION_ROUNDS, PREDICTION_URL } from "./constants";
import type { ChatOptions, ChatTransportOptions, ModelClient } from "./types";

/**
 * Pictures from the local prediction server instead of text: the last user message is the
 * prompt, and the reply is six pictures made one after another, each shown as it arrives.
 */
export class StreamDiffusionClient implements ModelClient {
  private readonly url: string;

  constructor(options: ChatTransportOptions = {}) {
    this.url = options.predictionUrl ?? PREDICTION_URL;
  }

  async chat(options: ChatOptions): Promise<void> {
    const lastUserMessage = [...options.messages].reverse().find((message) => message.role === "user");
    const payload = { prompt: lastUserMessage ? messageText(lastUserMessage) : "" };
    // The prompt is the user's text: only its length is logged.
    console.log("[Request] lang chain payload: ", { prompt: payload.prompt.length });
    let reply = "";
    try {
      for (let round = 0; round < PREDICTION_ROUNDS; round++) {
        const response = await fetch(this.url, {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify(payload),
        });
        const image = (await response.json())?.base64_image;
        if (typeof image !== "string" || image === "") {
          throw new Error(`the prediction server answered HTTP ${response.status} without a picture`);
        }
        const piece = `![](data:image/jpeg;base64,${image})`;
        reply += piece;
        options.onUpdate?.(reply, piece);
      }
    } catch (error) {
      options.onError?.(error instanceof Error ? error : new Error(String(error)));
      return;
    }
    options.onFinish(reply);
  }
}
