import { Suspense } from "react";
import { ShareView } from "@/components/share/share-view";

export default function SharedChatPage() {
  return (
    <Suspense fallback={null}>
      <ShareView />
    </Suspense>
  );
}
