import { HomeLayout } from "@/components/shell/route-layouts";
import { AgentCatalogFrame } from "./agent/agent-catalog-frame";
import { ChatScreenFrame } from "./chat/chat-screen-frame";

export default function HomePage() {
  return (
    <HomeLayout narrow={<ChatScreenFrame />}>
      <AgentCatalogFrame />
    </HomeLayout>
  );
}
