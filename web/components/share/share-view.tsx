"use client";

import { useCallback, useEffect, useState } from "react";
import { AppLink as Link } from "@/components/ui/app-link";
import { usePathname, useRouter, useSearchParams } from "next/navigation";
import { ArrowLeft } from "lucide-react";
import Locale from "@/locales";
import type { ShareComment, ShareItem } from "@/clients/share";
import { countViewOnce, deleteSecondsLeft, shareReads } from "@/stores/share";
import { useMobileAtMount } from "@/lib/hooks";
import { cn } from "@/lib/utils";
import { deleteKeyFor } from "@/stores/share-keys";
import { BottomBar } from "./bottom-bar";
import { CommentBadges } from "./comment-badges";
import { CommentPanel } from "./comment-panel";
import { SafeHtml } from "./safe-html";
import { DEFAULT_SHARE_PICTURE, pictureUrl } from "./summary-card";
import { useShareRead } from "./use-share-read";


function Block(props: {
  item: ShareItem;
  position: number;
  avatarUrl: string;
  comments: readonly ShareComment[];
  dimmed: boolean;
  onOpenComments: () => void;
}) {
  const asking = props.item.from === "human";
  return (
    <section
      data-testid="share-item"
      data-from={props.item.from}
      aria-label={Locale.ShareSquare.Item(props.position)}
      className={cn("relative flex gap-3 px-4 py-5 transition-opacity", !asking && "bg-black/[0.04] dark:bg-white/[0.06]", props.dimmed && "opacity-30")}
    >
      {/* eslint-disable-next-line @next/next/no-img-element -- the asker's picture or the product's */}
      <img src={asking ? props.avatarUrl : DEFAULT_SHARE_PICTURE} alt="" width={30} height={30} className="no-dark size-[30px] shrink-0 rounded-md object-cover" />
      <div className="min-w-0 flex-1 pr-24">
        {asking ? (
          <p className="whitespace-pre-wrap break-words text-sm">{props.item.value}</p>
        ) : (
          <SafeHtml html={props.item.value} className="markdown-body whitespace-pre-wrap break-words text-sm" />
        )}
      </div>
      <div className="absolute right-4 top-4">
        <CommentBadges comments={props.comments} onOpen={props.onOpenComments} />
      </div>
    </section>
  );
}

/** One shared conversation: its items, their comments, and the bar below. */
export function ShareView() {
  const params = useSearchParams();
  const router = useRouter();
  const pathname = usePathname();
  const narrow = useMobileAtMount() ?? false;
  const id = params.get("id") ?? "";
  const positionParam = Number(params.get("position"));
  const position = Number.isInteger(positionParam) && positionParam > 0 ? positionParam : undefined;
  const commentId = params.get("comment");

  const conversation = useShareRead(id ? shareReads.conversation(id) : null);
  const comments = useShareRead(id ? shareReads.comments(id) : null);
  const [ttl, setTtl] = useState(0);

  useEffect(() => {
    countViewOnce(id);
  }, [id]);
  useEffect(() => {
    if (!id) return;
    void deleteSecondsLeft(id, deleteKeyFor(id), "view").then(setTtl);
  }, [id]);

  const go = useCallback((query: string) => router.push(`${pathname}?${query}`), [router, pathname]);
  const close = useCallback(() => go(`id=${encodeURIComponent(id)}`), [go, id]);
  const all = Array.isArray(comments.data) ? comments.data : [];
  const items = conversation.data?.content?.items;
  const single = commentId ? all.find((c) => String(c.id) === commentId) : undefined;
  const panelOpen = Boolean(id && (position !== undefined || single));

  return (
    // On wide windows the comment panel takes the right edge; the conversation and its bar
    // make room for it rather than hide under it.
    <div className={cn("flex min-h-full flex-col", panelOpen && !narrow && "pr-[380px]")} data-testid="share-view">
      <div className="px-4 py-3">
        <Link href="/share" className="inline-flex items-center gap-1 rounded-md px-2 py-1 text-sm hover:bg-hover">
          <ArrowLeft size={16} />
          {Locale.ShareSquare.Back}
        </Link>
      </div>
      <div className="flex-1">
        {Array.isArray(items) &&
          items.map((item, index) => (
            <Block
              key={index}
              item={item}
              position={index + 1}
              avatarUrl={pictureUrl(conversation.data?.content?.avatarUrl)}
              comments={all.filter((c) => c.position === index + 1)}
              dimmed={position !== undefined && position !== index + 1}
              onOpenComments={() => go(`position=${index + 1}&id=${encodeURIComponent(id)}`)}
            />
          ))}
      </div>
      {ttl !== 0 && conversation.data && <BottomBar id={id} views={conversation.data.views} saves={conversation.data.saves} />}
      {panelOpen && (
        <CommentPanel
          conversationId={id}
          position={single ? undefined : position}
          single={single}
          comments={all}
          narrow={narrow}
          onClose={close}
          onBack={close}
          onOpenComment={(comment) => go(`id=${encodeURIComponent(id)}&comment=${encodeURIComponent(String(comment.id))}`)}
          onWritten={comments.reload}
        />
      )}
    </div>
  );
}
