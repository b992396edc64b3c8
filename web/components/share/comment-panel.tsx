"use client";

import { useEffect, useRef, useState } from "react";
import { ArrowLeft, Loader2, X } from "lucide-react";
import Locale from "@/locales";
import { writeComment, type ShareComment } from "@/clients/share";
import { showToast } from "@/components/ui/toast";
import { formatAge } from "@/lib/share-format";
import { cn } from "@/lib/utils";
import { shareAccess } from "./access";
import { pictureUrl } from "./summary-card";

/** A bottom sheet closes when dragged down past this share of its height, or flung faster. */
export const SHEET_CLOSE_SHARE = 0.5;
export const SHEET_FLING_PX_PER_S = 800;

export function sheetShouldClose(dragged: number, height: number, velocity: number): boolean {
  return dragged > height * SHEET_CLOSE_SHARE || velocity > SHEET_FLING_PX_PER_S;
}

export interface CommentPanelProps {
  conversationId: string;
  /** The block whose comments are shown; undefined when one comment is shown. */
  position?: number;
  /** The comment shown alone. */
  single?: ShareComment;
  comments: readonly ShareComment[];
  narrow: boolean;
  onClose: () => void;
  onBack: () => void;
  onOpenComment: (comment: ShareComment) => void;
  onWritten: () => Promise<void>;
}

function CommentCard({ comment, full, onOpen }: { comment: ShareComment; full: boolean; onOpen?: () => void }) {
  return (
    <div className="rounded-[10px] border border-black/10 p-3 text-sm dark:border-white/20" data-testid="comment-card">
      <div className="flex items-center gap-2">
        {/* eslint-disable-next-line @next/next/no-img-element -- a commenter's picture */}
        <img src={pictureUrl(comment.user?.image)} alt="" width={28} height={28} className="no-dark size-7 rounded-full object-cover" />
        <div className="min-w-0">
          <div className="truncate font-medium">{comment.user?.name}</div>
          <div className="text-xs opacity-70">
            @{comment.user?.username} • {formatAge(comment.createdAt)}
          </div>
        </div>
      </div>
      {/* Comments are plain text: shown as typed, never as markup. */}
      <p className={cn("mt-2 whitespace-pre-wrap break-words", !full && "line-clamp-5")} data-testid="comment-text">
        {comment.content}
      </p>
      {onOpen && (
        <button type="button" onClick={onOpen} className="mt-2 cursor-pointer text-xs text-primary">
          {Locale.ShareSquare.Comment.Open}
        </button>
      )}
    </div>
  );
}

function CommentForm({ conversationId, position, onWritten }: { conversationId: string; position?: number; onWritten: () => Promise<void> }) {
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const send = async () => {
    if (!text.trim() || busy) return;
    setBusy(true);
    try {
      const answer = await writeComment(shareAccess(), conversationId, position ?? 1, text);
      if (answer && typeof answer === "object" && "error" in answer && answer.error) {
        showToast(String(answer.error));
        return;
      }
      await onWritten();
      setText("");
    } catch (error) {
      showToast(String(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form
      className="border-t border-black/10 p-3 dark:border-white/20"
      onSubmit={(event) => {
        event.preventDefault();
        void send();
      }}
    >
      <textarea
        required
        rows={6}
        value={text}
        data-testid="comment-input"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && event.metaKey) {
            event.preventDefault();
            void send();
          }
        }}
        placeholder={position ? Locale.ShareSquare.Comment.PlaceholderPosition : Locale.ShareSquare.Comment.PlaceholderReply}
        className="w-full resize-none rounded-[10px] border border-black/10 bg-app-white p-2 text-sm dark:border-white/20"
      />
      <div className="mt-2 flex justify-end">
        <button type="submit" disabled={busy} data-testid="comment-send" className="inline-flex cursor-pointer items-center gap-1 rounded-[10px] bg-primary px-3 py-1.5 text-sm text-white disabled:opacity-60">
          {busy && <Loader2 size={14} className="animate-spin" />}
          {Locale.ShareSquare.Comment.Send}
        </button>
      </div>
    </form>
  );
}

/** Drag-to-close for the bottom sheet: follows the pointer down and decides on release. */
function useSheetDrag(onClose: () => void) {
  const sheet = useRef<HTMLDivElement>(null);
  const [offset, setOffset] = useState(0);
  const start = useRef<{ y: number; t: number; lastY: number; lastT: number } | null>(null);
  return {
    sheet,
    offset,
    handlers: {
      onPointerDown: (event: React.PointerEvent) => {
        start.current = { y: event.clientY, t: event.timeStamp, lastY: event.clientY, lastT: event.timeStamp };
        (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
      },
      onPointerMove: (event: React.PointerEvent) => {
        if (!start.current) return;
        setOffset(Math.max(0, event.clientY - start.current.y));
        start.current.lastY = event.clientY;
        start.current.lastT = event.timeStamp;
      },
      onPointerUp: (event: React.PointerEvent) => {
        const drag = start.current;
        start.current = null;
        if (!drag) return;
        const dragged = Math.max(0, event.clientY - drag.y);
        const seconds = Math.max(0.001, (event.timeStamp - drag.t) / 1000);
        const height = sheet.current?.offsetHeight ?? window.innerHeight;
        if (sheetShouldClose(dragged, height, dragged / seconds)) onClose();
        else setOffset(0);
      },
    },
  };
}

/** The comments of one block (or one comment alone): a bottom sheet on narrow windows, a right-edge panel on wide ones. */
export function CommentPanel(props: CommentPanelProps) {
  const { narrow, onClose, single } = props;
  const list = useRef<HTMLDivElement>(null);
  const drag = useSheetDrag(onClose);
  const shown = single ? [single] : props.comments.filter((c) => props.position === undefined || c.position === props.position);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const written = async () => {
    await props.onWritten();
    requestAnimationFrame(() => list.current?.lastElementChild?.scrollIntoView({ block: "end" }));
  };

  return (
    <aside
      ref={drag.sheet}
      data-testid="comment-panel"
      aria-label={Locale.ShareSquare.Comment.Title}
      style={narrow ? { transform: `translateY(${drag.offset}px)` } : undefined}
      className={cn(
        "fixed z-50 flex flex-col bg-app-white text-app-black shadow-[var(--shadow)]",
        narrow ? "inset-x-0 bottom-0 max-h-[80vh] rounded-t-[16px]" : "bottom-0 right-0 top-0 w-[380px] border-l border-black/10 dark:border-white/20",
      )}
    >
      <div className={cn("flex items-center justify-between border-b border-black/10 px-4 py-3 dark:border-white/20", narrow && "touch-none")} {...(narrow ? drag.handlers : {})}>
        {single ? (
          <button type="button" onClick={props.onBack} className="inline-flex cursor-pointer items-center gap-1 font-medium">
            <ArrowLeft size={16} />
            {Locale.ShareSquare.Comment.BackToList}
          </button>
        ) : (
          <span className="font-medium">{Locale.ShareSquare.Comment.Title}</span>
        )}
        <button type="button" aria-label={Locale.ShareSquare.Comment.Close} onClick={onClose} onPointerDown={(event) => event.stopPropagation()} className="cursor-pointer rounded p-1 hover:bg-hover">
          <X size={16} />
        </button>
      </div>
      <div ref={list} className="flex-1 space-y-2 overflow-y-auto p-3">
        {shown.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-8 text-sm opacity-70" data-testid="comments-empty">
            {/* eslint-disable-next-line @next/next/no-img-element -- our own picture */}
            <img src="/empty.svg" alt="" width={96} height={96} />
            <div>{Locale.ShareSquare.Comment.Empty}</div>
            <div className="text-xs">{Locale.ShareSquare.Comment.EmptyHint}</div>
          </div>
        ) : (
          shown.map((comment) => <CommentCard key={comment.id} comment={comment} full={Boolean(single)} onOpen={single ? undefined : () => props.onOpenComment(comment)} />)
        )}
      </div>
      {!single && <CommentForm conversationId={props.conversationId} position={props.position} onWritten={written} />}
    </aside>
  );
}
