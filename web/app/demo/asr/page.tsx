import { AsrDemo } from "@/components/speech/asr-demo";

export default function SpeechRecognitionDemoPage() {
  return <AsrDemo />;
}
