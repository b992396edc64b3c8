import { PageFrame } from "@/components/shell/page-frame";

export default function SpeechRecognitionDemoPage() {
  return <PageFrame title="阿里云实时录音测试" data-testid="demo-asr" />;
}
