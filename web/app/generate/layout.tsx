import type { ReactNode } from "react";
import { GenerateLayout } from "@/components/shell/route-layouts";

export default function Layout({ children }: { children: ReactNode }) {
  return <GenerateLayout>{children}</GenerateLayout>;
}
