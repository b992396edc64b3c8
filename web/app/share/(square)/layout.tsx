import type { ReactNode } from "react";
import { ShareLayout } from "@/components/shell/route-layouts";

export default function Layout({ children }: { children: ReactNode }) {
  return <ShareLayout>{children}</ShareLayout>;
}
