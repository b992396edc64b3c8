import { PageFrame } from "@/components/shell/page-frame";

export default function BasicSpeechSynthesisDemoPage() {
  return <PageFrame title="语音合成测试（基础）" data-testid="demo-tts-basic" />;
}
