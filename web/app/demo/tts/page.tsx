import { PageFrame } from "@/components/shell/page-frame";

export default function SpeechSynthesisDemoPage() {
  return <PageFrame title="语音合成测试" data-testid="demo-tts" />;
}
