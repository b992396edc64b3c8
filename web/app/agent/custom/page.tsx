"use client";

import Locale from "@/locales";
import { PageFrame } from "@/components/shell/page-frame";

export default function CustomAgentsPage() {
  return <PageFrame title={Locale.Settings.Agents.Title} data-testid="custom-agents" />;
}
