import { Suspense } from "react";
import { ShareView } from "@/components/share/share-view";

// Share ids are made by the service at run time, so no page per id can be exported; this page
// shows the share named by the "id" query, like /share/chat.
export default function ShortShareLinkPage() {
  return (
    <Suspense fallback={null}>
      <ShareView />
    </Suspense>
  );
}
