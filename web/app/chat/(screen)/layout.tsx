import type { ReactNode } from "react";
import { FullFrameLayout } from "@/components/shell/route-layouts";

export default function Layout({ children }: { children: ReactNode }) {
  return <FullFrameLayout>{children}</FullFrameLayout>;
}
