// The speech clients wired to this build's settings: the chat service for tokens, the
// gateway and the application key.
import { MicrophoneUnavailableError } from "@/clients/speech/recorder";
import { buildSettings } from "@/lib/build-settings";
import type { SpeechSettings } from "@/clients/speech/protocol";
import { SpeechRecognizer } from "@/clients/speech/recognizer";
import { SpeechSynthesizer } from "@/clients/speech/synthesizer";
import { mediaElementOutputs } from "@/clients/speech/audio-output";
import { ReadingQueue } from "./reading-queue";

export const speechSettings: SpeechSettings = {
  chatBaseUrl: buildSettings.chatBaseUrl,
  gatewayUrl: buildSettings.speechGatewayUrl,
  appKey: buildSettings.speechAppKey,
};

export function createRecognizer(onSentence: (text: string) => void): SpeechRecognizer {
  return new SpeechRecognizer({ settings: speechSettings, onSentence });
}

/**
 * Plays into `element` (a hidden element made on first use otherwise); `fixedToken` replaces
 * the token service (the basic test page's build setting).
 */
export function createSynthesizer(options: { element?: HTMLAudioElement; fixedToken?: string } = {}): SpeechSynthesizer {
  const { element, fixedToken } = options;
  return new SpeechSynthesizer({
    settings: speechSettings,
    createOutput: element ? mediaElementOutputs(element) : undefined,
    fetchToken: fixedToken === undefined ? undefined : async () => fixedToken,
  });
}

/** A reading queue with its own synthesiser; the chat screen keeps one while it is open. */
export function createReadingQueue(): { queue: ReadingQueue; synthesizer: SpeechSynthesizer } {
  const synthesizer = createSynthesizer();
  return { queue: new ReadingQueue(synthesizer), synthesizer };
}

export { buildSettings };

/** Whether a failure to start listening is the user (or the system) refusing the microphone. */
export function microphoneRefused(error: unknown): boolean {
  return error instanceof MicrophoneUnavailableError && error.reason === "refused";
}
