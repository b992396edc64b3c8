import type { ReactNode } from "react";
import { BackButtonLayout } from "@/components/shell/route-layouts";

export default function Layout({ children }: { children: ReactNode }) {
  return <BackButtonLayout>{children}</BackButtonLayout>;
}
