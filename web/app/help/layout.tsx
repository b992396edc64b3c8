import type { ReactNode } from "react";
import { HelpLayout } from "@/components/shell/route-layouts";

export default function Layout({ children }: { children: ReactNode }) {
  return <HelpLayout>{children}</HelpLayout>;
}
