"use client";

// Voice for the chat screen while it is open: one recogniser behind the hold-to-talk button and
// one reading queue (with its synthesiser) fed by the send flow.
import { useEffect } from "react";
import Locale from "@/locales";
import { createReadingQueue, createRecognizer, microphoneRefused } from "@/stores/speech/voice";
import { chatEnvironment, leaveSpeechInput, setChatEnvironment } from "@/stores/chat";
import { registerChatPlugIns } from "./plug-ins";

export function useChatVoice(): void {
  useEffect(() => {
    // The sentence consumer of the press in progress; the recogniser outlives presses.
    let consumer: (text: string) => void = () => undefined;
    const recognizer = createRecognizer((text) => consumer(text));
    const { queue, synthesizer } = createReadingQueue();
    const unregister = registerChatPlugIns({
      speech: {
        startSpeechRecognition(onSentence) {
          consumer = (text) => {
            if (text.trim()) onSentence(text);
          };
          recognizer.startSpeechRecognition().catch((error: unknown) => {
            // Without a microphone the button is useless: say why once and give the text box back.
            const refused = microphoneRefused(error);
            chatEnvironment().showToast(refused ? Locale.Voice.MicrophoneRefused : Locale.Voice.MicrophoneMissing);
            leaveSpeechInput();
          });
        },
        stopSpeechRecognition: () => recognizer.stopSpeechRecognition(),
      },
    });
    const restore = setChatEnvironment({ readingQueue: queue });
    return () => {
      unregister();
      restore();
      recognizer.dispose();
      synthesizer.dispose();
    };
  }, []);
}
