import { PageFrame } from "@/components/shell/page-frame";

export default function PaintPage() {
  return <PageFrame title="智能修图" data-testid="paint" />;
}
