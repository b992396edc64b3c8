"use client";

import { useVirtualizer } from "@tanstack/react-virtual";
import { ArrowUp, Undo2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import Locale from "@/locales";
import { orderedGroups } from "@/stores/painting/generation";
import { getPaintingStore, usePainting } from "@/stores/painting";
import { ExamplesRow } from "./examples-row";
import { GroupRow } from "./group-row";

export const ROW_ESTIMATE = 400;
export const OVERSCAN = 4;
export const END_PADDING = 40;
/** The next history page is asked for within this many groups of the end. */
export const PAGE_AHEAD = 10;
/** The scroll-to-top button shows from the fifth group on. */
const SCROLL_TOP_FROM = 4;

function Thumb({ groupId }: { groupId: string }) {
  const src = usePainting((s) => {
    const first = s.groups[groupId]?.imageIDs[0];
    return first ? s.images[first]?.src : undefined;
  });
  // eslint-disable-next-line @next/next/no-img-element -- object URLs
  return src ? <img src={src} alt="" className="size-6 rounded object-cover" /> : <span className="size-6 rounded bg-hover" />;
}

/** The examples (before the first request), this run's groups, then the history. */
export function OutputList({ narrow }: { narrow: boolean }) {
  const groupMap = usePainting((s) => s.groups);
  const showExamples = usePainting((s) => s.latestGenerationAt === undefined);
  const history = usePainting((s) => s.history);
  const groups = useMemo(() => orderedGroups(groupMap), [groupMap]);
  const offset = showExamples ? 1 : 0;
  const rows = groups.length + offset;
  const scroller = useRef<HTMLDivElement>(null);
  const [returnTo, setReturnTo] = useState<number | undefined>(undefined);

  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_ESTIMATE,
    overscan: OVERSCAN,
    paddingEnd: END_PADDING,
    getItemKey: (index) => (index < offset ? "examples" : groups[index - offset].id),
  });
  const items = virtualizer.getVirtualItems();
  const lastIndex = items.at(-1)?.index ?? 0;
  const firstVisible = useMemo(() => {
    const top = virtualizer.scrollOffset ?? 0;
    const item = items.find((i) => i.end > top);
    return Math.max(0, (item?.index ?? 0) - offset);
  }, [items, virtualizer.scrollOffset, offset]);

  useEffect(() => {
    if (!history.loading && !history.done && lastIndex >= rows - PAGE_AHEAD) void getPaintingStore().getState().loadNextHistoryPage();
  }, [lastIndex, rows, history.loading, history.done]);

  const newer = groups.slice(0, firstVisible);
  return (
    <div className="relative h-full min-h-0">
      <div ref={scroller} className={narrow ? "h-full overflow-y-auto px-4 pt-4" : "h-full overflow-y-auto pl-12 pr-4 pt-4"} data-testid="output-list">
        <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
          {items.map((item) => (
            <div
              key={item.key}
              data-index={item.index}
              ref={virtualizer.measureElement}
              className="absolute left-0 top-0 w-full"
              style={{ transform: `translateY(${item.start}px)` }}
            >
              {item.index < offset ? (
                <ExamplesRow />
              ) : (
                <GroupRow group={groups[item.index - offset]} first={item.index === 0} narrow={narrow} />
              )}
            </div>
          ))}
        </div>
      </div>
      {firstVisible >= SCROLL_TOP_FROM ? (
        <button
          type="button"
          className="absolute left-1/2 top-3 z-10 flex -translate-x-1/2 cursor-pointer items-center gap-1.5 rounded-full bg-app-white px-3 py-1.5 text-xs shadow-[var(--card-shadow)] hover:bg-hover"
          onClick={() => {
            setReturnTo(scroller.current?.scrollTop);
            scroller.current?.scrollTo({ top: 0 });
          }}
        >
          <ArrowUp size={14} />
          {Locale.Painting.Actions.ScrollTop}
          {newer.slice(0, 3).map((g) => (
            <Thumb key={g.id} groupId={g.id} />
          ))}
          {newer.length > 3 && <span>+{newer.length - 3}</span>}
        </button>
      ) : (
        returnTo !== undefined && (
          <button
            type="button"
            className="absolute left-1/2 top-3 z-10 flex -translate-x-1/2 cursor-pointer items-center gap-1.5 rounded-full bg-app-white px-3 py-1.5 text-xs shadow-[var(--card-shadow)] hover:bg-hover"
            onClick={() => {
              scroller.current?.scrollTo({ top: returnTo });
              setReturnTo(undefined);
            }}
          >
            <Undo2 size={14} />
            {Locale.Painting.Actions.ScrollBack}
          </button>
        )
      )}
    </div>
  );
}
