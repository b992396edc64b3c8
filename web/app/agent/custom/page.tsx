"use client";

import { CustomAgentsPage } from "@/components/agent-editor/custom-agents-page";

export default function Page() {
  return <CustomAgentsPage />;
}
