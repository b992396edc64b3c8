import { PageFrame } from "@/components/shell/page-frame";

// Share ids are made by the service at run time, so no page per id can be
// exported; this page shows the share named by the "id" query, like /share/chat.
export default function ShortShareLinkPage() {
  return <PageFrame title="分享的会话" data-testid="share-view" />;
}
