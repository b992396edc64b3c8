"use client";

import { useCallback, useLayoutEffect, useRef, useState, type UIEvent } from "react";
import { clampWindowStart, latestWindowStart, windowAfterScroll } from "@/components/chat/screen/windowing";

/**
 * The drawn window of a list of `count` items and its scroll rules: paging at the
 * edges, following the end while auto-scroll is on, and jumping to the latest.
 */
export function useMessageWindow(count: number, narrowScreen: boolean) {
  const listRef = useRef<HTMLDivElement>(null);
  const [start, setStart] = useState(() => latestWindowStart(count));
  const [atBottom, setAtBottom] = useState(true);
  const [autoScroll, setAutoScroll] = useState(true);
  // Messages that arrive after the view opened (read from the database, fetched from the
  // service, a new reply) move the window to the newest while the list follows its end.
  const [drawnCount, setDrawnCount] = useState(count);
  if (count !== drawnCount) {
    setDrawnCount(count);
    if (autoScroll) setStart(latestWindowStart(count));
  }
  // One scroll per frame however often the list redraws while a reply streams.
  const followPending = useRef(false);
  const windowStart = clampWindowStart(start, count);
  const latest = useRef({ windowStart, count, narrowScreen });
  latest.current = { windowStart, count, narrowScreen };

  const onScroll = useCallback((event: UIEvent<HTMLDivElement>) => {
    const list = event.currentTarget;
    const { windowStart: current, count: total, narrowScreen: narrow } = latest.current;
    const next = windowAfterScroll(current, total, list, narrow);
    setStart(next.start);
    setAtBottom(next.atBottom);
    setAutoScroll(next.atBottom);
  }, []);

  // After every redraw: keep following the end while auto-scroll is on.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!autoScroll || !list) return;
    if (list.scrollHeight - list.scrollTop - list.clientHeight <= 1 || followPending.current) return;
    followPending.current = true;
    requestAnimationFrame(() => {
      followPending.current = false;
      setAutoScroll(true);
      list.scrollTo({ top: list.scrollHeight });
    });
  });

  const scrollToLatest = useCallback(() => {
    setStart(latestWindowStart(latest.current.count));
    setAutoScroll(true);
    requestAnimationFrame(() => listRef.current?.scrollTo({ top: listRef.current.scrollHeight }));
  }, []);

  return { listRef, windowStart, atBottom, autoScroll, setAutoScroll, onScroll, scrollToLatest };
}
