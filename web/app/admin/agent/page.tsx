import { PageFrame } from "@/components/shell/page-frame";

export default function AgentAdminPage() {
  return <PageFrame title="助理管理" data-testid="agent-admin" />;
}
