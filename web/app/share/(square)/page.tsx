import { PageFrame } from "@/components/shell/page-frame";

export default function ShareSquarePage() {
  return <PageFrame title="分享广场" data-testid="share-square" />;
}
