"use client";

// A long list of summary cards, drawn only around what is on screen: the square may hold
// thousands of shared conversations, and drawing every card made the first screen wait for
// all of them. The list scrolls with whatever scrolls the page: the frame's content on a wide
// window, the window itself on a narrow one.
import { useLayoutEffect, useRef, useState } from "react";
import { useVirtualizer, useWindowVirtualizer, type VirtualItem } from "@tanstack/react-virtual";
import type { ShareSummary } from "@/clients/share";
import { onListKeyDown } from "./card-keys";
import { SaveStates, type KnownSaveState } from "./save-button";
import { SummaryCard } from "./summary-card";

const CARD_ESTIMATE = 100;
const CARD_GAP = 12;
// A card is about 110 px high: two beyond each edge cover a wheel step, and a fling that
// jumps a screen at a time draws no card it would not show.
const OVERSCAN = 2;

interface ListProps {
  list: readonly ShareSummary[];
  narrow: boolean;
}

/** The nearest ancestor that scrolls vertically, or null when the window does. */
export function scrollParent(node: HTMLElement): HTMLElement | null {
  for (let element = node.parentElement; element; element = element.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(element).overflowY)) return element;
  }
  return null;
}

/** How far the list starts below the top of its scrolling content. */
function offsetIn(node: HTMLElement, scroller: HTMLElement | null): number {
  const top = node.getBoundingClientRect().top;
  return scroller ? top - scroller.getBoundingClientRect().top + scroller.scrollTop : top + window.scrollY;
}

/** What the rows need of either kind of virtualizer. */
interface Placed {
  getTotalSize(): number;
  getVirtualItems(): VirtualItem[];
  measureElement(node: Element | null | undefined): void;
  scrollToIndex(index: number, options?: { align?: "start" | "center" | "end" | "auto" }): void;
  options: { scrollMargin: number };
}

function Rows({ virtualizer, list, narrow }: ListProps & { virtualizer: Placed }) {
  const margin = virtualizer.options.scrollMargin;
  const rows = useRef<HTMLDivElement>(null);
  // Every card is reachable from the keyboard, drawn or not (see card-keys.ts).
  const keys = {
    count: list.length,
    scrollToIndex: (index: number) => virtualizer.scrollToIndex(index, { align: "auto" }),
    card: (index: number) => rows.current?.querySelector(`[data-index="${index}"]`) ?? null,
  };
  return (
    <div ref={rows} style={{ height: virtualizer.getTotalSize(), position: "relative" }} onKeyDown={(event) => onListKeyDown(event, keys)}>
      {virtualizer.getVirtualItems().map((item) => (
        <div
          key={item.key}
          data-index={item.index}
          ref={virtualizer.measureElement}
          className="absolute left-0 top-0 w-full"
          style={{ transform: `translateY(${item.start - margin}px)` }}
        >
          <SummaryCard summary={list[item.index]} narrow={narrow} />
        </div>
      ))}
    </div>
  );
}

const common = (list: readonly ShareSummary[], margin: number) => ({
  count: list.length,
  estimateSize: () => CARD_ESTIMATE,
  gap: CARD_GAP,
  overscan: OVERSCAN,
  scrollMargin: margin,
  getItemKey: (index: number) => list[index].id,
});

function InElement({ scroller, margin, ...props }: ListProps & { scroller: HTMLElement; margin: number }) {
  const virtualizer = useVirtualizer({ ...common(props.list, margin), getScrollElement: () => scroller });
  return <Rows virtualizer={virtualizer} {...props} />;
}

function InWindow({ margin, ...props }: ListProps & { margin: number }) {
  const virtualizer = useWindowVirtualizer({ ...common(props.list, margin) });
  return <Rows virtualizer={virtualizer} {...props} />;
}

/** The cards of a list of summaries; a heart read once keeps its state while its card comes and goes. */
export function CardList({ list, narrow }: ListProps) {
  const anchor = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ scroller: HTMLElement | null; margin: number }>();
  const [known] = useState(() => new Map<string, KnownSaveState>());

  useLayoutEffect(() => {
    const node = anchor.current;
    if (!node) return;
    const measure = () => {
      const scroller = scrollParent(node);
      const margin = Math.round(offsetIn(node, scroller));
      setPlace((old) => (old && old.scroller === scroller && old.margin === margin ? old : { scroller, margin }));
    };
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, []);

  return (
    <div className="mx-auto w-full max-w-3xl p-4" data-testid="share-cards">
      <div ref={anchor}>
        <SaveStates.Provider value={known}>
          {place &&
            (place.scroller ? (
              <InElement list={list} narrow={narrow} scroller={place.scroller} margin={place.margin} />
            ) : (
              <InWindow list={list} narrow={narrow} margin={place.margin} />
            ))}
        </SaveStates.Provider>
      </div>
    </div>
  );
}
