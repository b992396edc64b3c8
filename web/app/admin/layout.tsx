import type { ReactNode } from "react";
import { ScrollingLayout } from "@/components/shell/route-layouts";

export default function Layout({ children }: { children: ReactNode }) {
  return <ScrollingLayout>{children}</ScrollingLayout>;
}
