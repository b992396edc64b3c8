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

export function registerChatPlugIns(change: ChatPlugIns): () => void {
  const previous = { ...plugIns };
  Object.assign(plugIns, change);
  return () => {
    Object.keys(plugIns).forEach((key) => delete plugIns[key as keyof ChatPlugIns]);
    Object.assign(plugIns, previous);
  };
}

export function chatPlugIns(): Readonly<ChatPlugIns> {
  return plugIns;
}
