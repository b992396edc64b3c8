import { PageFrame } from "@/components/shell/page-frame";

export default function SharedChatPage() {
  return <PageFrame title="分享的会话" data-testid="share-view" />;
}
