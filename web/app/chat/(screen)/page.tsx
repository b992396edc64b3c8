import { ChatScreenFrame } from "../chat-screen-frame";

export default function ChatPage() {
  return <ChatScreenFrame />;
}
