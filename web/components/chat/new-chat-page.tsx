"use client";

import { ArrowLeft } from "lucide-react";
import { useRouter } from "next/navigation";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";
import { useMobileScreen } from "@/lib/hooks";
import { useChatStore } from "@/stores/chat";

/** Before a new chat: pick an agent, or just start. */
export function NewChatPage() {
  const router = useRouter();
  const narrowScreen = useMobileScreen() ?? false;
  const skip = () => {
    // A moment later, so the click has finished before the chat screen replaces this page.
    setTimeout(() => {
      useChatStore.getState().newSession();
      router.push("/chat");
    }, 10);
  };
  return (
    <div className="flex min-h-[60vh] flex-col items-center justify-center gap-4 px-6 py-10 text-center" data-testid="new-chat">
      {narrowScreen && (
        <div className="self-start">
          <IconButton icon={<ArrowLeft size={16} />} text={Locale.NewChat.Return} onClick={() => router.back()} />
        </div>
      )}
      <h1 className="text-2xl font-semibold">{Locale.NewChat.Title}</h1>
      <p className="opacity-70">{Locale.NewChat.SubTitle}</p>
      <div className="flex gap-3">
        <IconButton text={Locale.NewChat.More} bordered onClick={() => router.push("/agent")} />
        <IconButton text={Locale.NewChat.Skip} variant="primary" onClick={skip} />
      </div>
    </div>
  );
}
