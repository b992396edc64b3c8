"use client";

import { AdminAgentsPage } from "@/components/agent-editor/admin-agents-page";

export default function Page() {
  return <AdminAgentsPage />;
}
