import { TtsDemo } from "@/components/speech/tts-demo";

export default function SpeechSynthesisDemoPage() {
  return <TtsDemo />;
}
