import type { ReactNode } from "react";
import { HeaderPageLayout } from "@/components/shell/route-layouts";

export default function Layout({ children }: { children: ReactNode }) {
  return <HeaderPageLayout>{children}</HeaderPageLayout>;
}
