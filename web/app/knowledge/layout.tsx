import type { ReactNode } from "react";
import { FullFrameLayout } from "@/components/shell/route-layouts";

export default function KnowledgeLayout({ children }: { children: ReactNode }) {
  return <FullFrameLayout bottomNav>{children}</FullFrameLayout>;
}
