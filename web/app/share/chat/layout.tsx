import type { ReactNode } from "react";
import { ShareViewLayout } from "@/components/shell/route-layouts";

export default function Layout({ children }: { children: ReactNode }) {
  return <ShareViewLayout>{children}</ShareViewLayout>;
}
