import type { ReactNode } from "react";
import { SettingsLayout } from "@/components/shell/route-layouts";

export default function Layout({ children }: { children: ReactNode }) {
  return <SettingsLayout>{children}</SettingsLayout>;
}
