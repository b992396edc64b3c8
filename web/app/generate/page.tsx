import { PageFrame } from "@/components/shell/page-frame";

export default function GeneratePage() {
  return <PageFrame title="AI 绘画" data-testid="generate" />;
}
