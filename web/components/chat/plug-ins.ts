// Places where later features plug into the chat screen: the exporter and the speech
// recogniser. Until one is registered, the screen says the feature is not available.
import type { ChatSession } from "@/lib/records";

export interface SpeechRecognizer {
  /** Starts listening; each recognised sentence goes to `onSentence`. */
  startSpeechRecognition(onSentence: (text: string) => void): void;
  stopSpeechRecognition(): void;
}

export interface ChatPlugIns {
  openExporter?: (session: ChatSession) => void;
  speech?: SpeechRecognizer;
}

const plugIns: ChatPlugIns = {};

/**
 * Plugs features in; the returned function unplugs exactly these (a feature plugged in since,
 * in their place or beside them, stays: the screen and its frame unplug in either order).
 */
export function registerChatPlugIns(change: ChatPlugIns): () => void {
  Object.assign(plugIns, change);
  return () => {
    for (const key of Object.keys(change) as (keyof ChatPlugIns)[]) {
      if (plugIns[key] === change[key]) delete plugIns[key];
    }
  };
}

export function chatPlugIns(): Readonly<ChatPlugIns> {
  return plugIns;
}
