"use client";

import dynamic from "next/dynamic";
import { HomeLayout } from "@/components/shell/route-layouts";
import { LoadingView } from "@/components/ui/loading-view";
import { AgentCatalogFrame } from "./agent/agent-catalog-frame";

// The chat screen shows here only on a narrow window: a wide one, the usual desktop case,
// never loads its code on this page.
const ChatScreenFrame = dynamic(() => import("./chat/chat-screen-frame").then((module) => module.ChatScreenFrame), {
  ssr: false,
  loading: () => <LoadingView />,
});

export default function HomePage() {
  return (
    <HomeLayout narrow={<ChatScreenFrame />}>
      <AgentCatalogFrame />
    </HomeLayout>
  );
}
