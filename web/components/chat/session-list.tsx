"use client";

import { DndContext, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { X } from "lucide-react";
import { usePathname, useRouter } from "next/navigation";
import { memo, useCallback, useEffect, useRef } from "react";
import Locale from "@/locales";
import { showConfirm } from "@/components/ui/dialogs";
import type { ChatSession } from "@/lib/records";
import { cn } from "@/lib/utils";
import { useChatStore } from "@/stores/chat";
import { useChatListLoading } from "@/stores/data";
import { useMessageCount } from "@/stores/chat/message-hooks";
import { AgentMark } from "./message-avatar";

interface SessionItemProps {
  session: ChatSession;
  index: number;
  selected: boolean;
  narrow: boolean;
  confirmDelete: boolean;
  onSelect: (index: number) => void;
}

// Memoised: while a reply streams the list redraws on every frame, but only the
// streaming session's record changes.
const SessionItem = memo(function SessionItem({ session, index, selected, narrow, confirmDelete, onSelect }: SessionItemProps) {
  const count = useMessageCount(session.id);
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: session.id });
  const itemRef = useRef<HTMLDivElement | null>(null);
  const countText = Locale.ChatItem.ChatItemCount(count);

  useEffect(() => {
    if (selected) itemRef.current?.scrollIntoView?.({ block: "center" });
  }, [selected]);

  const onDelete = async (event: React.MouseEvent) => {
    event.stopPropagation();
    if (confirmDelete && !(await showConfirm(Locale.Home.DeleteChat))) return;
    const store = useChatStore.getState();
    const at = store.sessions.findIndex((s) => s.id === session.id);
    if (at >= 0) store.deleteSession(at);
  };

  return (
    <div
      ref={(node) => {
        setNodeRef(node);
        itemRef.current = node;
      }}
      {...attributes}
      {...listeners}
      role="button"
      tabIndex={0}
      title={`${session.topic}\n${countText}`}
      data-testid="chat-item"
      data-index={index}
      data-selected={selected || undefined}
      onClick={() => onSelect(index)}
      onKeyDown={(event) => event.key === "Enter" && onSelect(index)}
      style={{ transform: transform ? `translate3d(${transform.x}px, ${transform.y}px, 0)` : undefined, transition, zIndex: isDragging ? 10 : undefined }}
      className={cn(
        "group relative mb-2 cursor-pointer select-none rounded-[10px] border-2 border-transparent bg-app-white px-3 py-2.5 shadow-[var(--card-shadow)] hover:bg-hover",
        selected && "border-primary",
        narrow && "flex justify-center px-1",
      )}
    >
      {narrow ? (
        <AgentMark agent={session.mask} />
      ) : (
        <>
          <div className="flex items-center gap-2">
            <AgentMark agent={session.mask} size={16} />
            <div className="min-w-0 flex-1 truncate text-sm font-semibold" data-testid="chat-item-title">{session.topic}</div>
          </div>
          <div className="mt-1.5 flex justify-between text-xs opacity-70">
            <span data-testid="chat-item-count">{countText}</span>
            <span>{new Date(session.lastUpdate).toLocaleString()}</span>
          </div>
        </>
      )}
      <button
        type="button"
        aria-label={Locale.Chat.Actions.Delete}
        data-testid="chat-item-delete"
        onPointerDown={(event) => event.stopPropagation()}
        onClick={(event) => void onDelete(event)}
        className="absolute right-1 top-1 hidden cursor-pointer rounded-full p-0.5 opacity-70 hover:bg-hover hover:opacity-100 group-hover:block"
      >
        <X size={14} />
      </button>
    </div>
  );
});

/** The sessions in store order; drag to reorder, click to open. */
export function SessionList({ narrow, narrowScreen }: { narrow: boolean; narrowScreen: boolean }) {
  const sessions = useChatStore((state) => state.sessions);
  const currentIndex = useChatStore((state) => state.currentSessionIndex);
  const loading = useChatListLoading();
  const router = useRouter();
  const pathname = usePathname() ?? "/";
  const highlighted = pathname === "/chat" || pathname === "/";
  // A small movement first, so that a click still selects.
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 5 } }));
  const onSelect = useCallback(
    (index: number) => {
      // Already on the chat: a navigation to the same page would fetch and redraw the page
      // for nothing, before the session could open.
      if (pathname !== "/chat") router.push("/chat");
      useChatStore.getState().selectSession(index);
    },
    [router, pathname],
  );

  if (loading) return <div className="p-3 text-center opacity-70" data-testid="chat-list-loading">...</div>;

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const list = useChatStore.getState().sessions;
    const from = list.findIndex((s) => s.id === active.id);
    const to = list.findIndex((s) => s.id === over.id);
    if (from >= 0 && to >= 0) useChatStore.getState().moveSession(from, to);
  };

  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
      <SortableContext items={sessions.map((s) => s.id)} strategy={verticalListSortingStrategy}>
        <div data-testid="chat-list">
          {sessions.map((session, index) => (
            <SessionItem
              key={session.id}
              session={session}
              index={index}
              selected={highlighted && index === currentIndex}
              narrow={narrow}
              confirmDelete={narrow || narrowScreen}
              onSelect={onSelect}
            />
          ))}
        </div>
      </SortableContext>
    </DndContext>
  );
}
