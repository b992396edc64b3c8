import { TtsBasicDemo } from "@/components/speech/tts-demo";

export default function BasicSpeechSynthesisDemoPage() {
  return <TtsBasicDemo />;
}
