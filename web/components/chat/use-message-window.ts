"use client";

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type UIEvent } from "react";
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
  const latest = useRef({ windowStart, count, narrowScreen, autoScroll });
  latest.current = { windowStart, count, narrowScreen, autoScroll };
  const lastTop = useRef(0);

  const onScroll = useCallback((event: UIEvent<HTMLDivElement>) => {
    const list = event.currentTarget;
    const { windowStart: current, count: total, narrowScreen: narrow } = latest.current;
    const next = windowAfterScroll(current, total, list, narrow);
    // Only a move up lets go of the end. Messages that grow as they are drawn move the list
    // down by themselves (the browser keeps what is on screen in place); that must not stop
    // the list from following its end, or a session of tall replies opens in the middle.
    const movedUp = list.scrollTop < lastTop.current;
    lastTop.current = list.scrollTop;
    setStart(next.start);
    setAtBottom(next.atBottom);
    if (next.atBottom || movedUp) setAutoScroll(next.atBottom);
  }, []);

  // Bodies are drawn after the list (and grow for a while): follow each growth while
  // following the end, whatever part of the list redrew. The list comes and goes (it is
  // not drawn while a session loads), so the observer follows the element.
  const observed = useRef<{ content: Element; observer: ResizeObserver } | null>(null);
  useEffect(() => {
    const list = listRef.current;
    const content = list?.firstElementChild ?? null;
    if (observed.current?.content === content) return;
    observed.current?.observer.disconnect();
    observed.current = null;
    if (!list || !content || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (latest.current.autoScroll) list.scrollTop = list.scrollHeight;
    });
    observer.observe(content);
    observed.current = { content, observer };
  });
  useEffect(() => () => observed.current?.observer.disconnect(), []);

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
