import { NewChatPage } from "@/components/chat/new-chat-page";

export default function Page() {
  return <NewChatPage />;
}
