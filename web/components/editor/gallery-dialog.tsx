"use client";

import { LayoutGrid, Rows3, Search, X } from "lucide-react";
import { useEffect, useRef } from "react";
import Locale from "@/locales";
import { isMobileScreen } from "@/lib/platform";
import { cn } from "@/lib/utils";
import { useEditorStore } from "@/stores/editor";
import { GALLERY_CATEGORIES, useGalleryStore } from "@/stores/editor/gallery";
import { useViewStore } from "./view-store";

const SEARCH_DELAY_MS = 600;

export function DialogFrame({ title, onClose, children, testId }: { title: React.ReactNode; onClose: () => void; children: React.ReactNode; testId: string }) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div className="fixed inset-0 z-40 flex items-center justify-center bg-black/50" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div role="dialog" aria-modal className="flex h-[85vh] w-[90vw] max-w-[1200px] flex-col gap-3 rounded-xl bg-app-white p-4 text-app-black shadow-[var(--card-shadow)]" data-testid={testId}>
        <div className="flex flex-wrap items-center gap-3">
          {title}
          <button type="button" className="ml-auto" aria-label={Locale.Inpaint.Editor.Close} onClick={onClose}>
            <X size={18} />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}

export function LayoutButtons() {
  const layout = useEditorStore((s) => s.fileManagerState.layout);
  const update = useEditorStore((s) => s.updateFileManagerState);
  const G = Locale.Inpaint.GalleryDialog;
  return (
    <span className="flex gap-1">
      <button type="button" title={G.Rows} aria-label={G.Rows} className={cn(layout !== "rows" && "opacity-40")} onClick={() => update({ layout: "rows" })}>
        <Rows3 size={18} />
      </button>
      <button type="button" title={G.Grid} aria-label={G.Grid} className={cn(layout !== "masonry" && "opacity-40")} onClick={() => update({ layout: "masonry" })}>
        <LayoutGrid size={18} />
      </button>
    </span>
  );
}

/** Thumbnails in rows (one per line) or masonry columns, 12 px apart. */
export function Album({ items, onPick }: { items: { key: string; src: string; name: string; width: number; height: number; extra?: React.ReactNode }[]; onPick: (index: number) => void }) {
  const layout = useEditorStore((s) => s.fileManagerState.layout);
  return (
    <div className={layout === "masonry" ? "columns-[220px] gap-3" : "flex flex-col gap-3"}>
      {items.map((item, i) => (
        <div key={item.key} className="relative mb-3 break-inside-avoid">
          <button type="button" className="block w-full overflow-hidden rounded-lg" onClick={() => onPick(i)} title={item.name}>
            <img src={item.src} alt={item.name} loading="lazy" className="block w-full bg-black/5 object-cover" style={{ aspectRatio: `${item.width} / ${item.height}` }} />
          </button>
          {item.extra}
        </div>
      ))}
    </div>
  );
}

export function GalleryDialog() {
  const open = useViewStore((s) => s.galleryOpen);
  const g = useGalleryStore();
  const searchText = useEditorStore((s) => s.fileManagerState.searchText);
  const layout = useEditorStore((s) => s.fileManagerState.layout);
  const update = useEditorStore((s) => s.updateFileManagerState);
  const scroller = useRef<HTMLDivElement>(null);
  const G = Locale.Inpaint.GalleryDialog;

  useEffect(() => {
    if (!open) return;
    const t = setTimeout(() => void useGalleryStore.getState().refreshEntries(searchText), searchText ? SEARCH_DELAY_MS : 0);
    return () => clearTimeout(t);
  }, [open, searchText, g.records, layout]);

  useEffect(() => {
    if (!open) return;
    const t = setTimeout(() => scroller.current?.scrollTo({ top: useGalleryStore.getState().scrollTop }), 100);
    return () => clearTimeout(t);
  }, [open]);

  if (!open) return null;
  const close = () => useViewStore.getState().set({ galleryOpen: false });
  return (
    <DialogFrame
      testId="gallery-dialog"
      onClose={close}
      title={
        <>
          {!isMobileScreen() && <h2 className="text-lg font-semibold">{`${G.Title} (${g.entries.length})`}</h2>}
          <label className="flex w-[250px] items-center gap-2 rounded-lg border border-black/10 px-2 py-1 dark:border-white/20">
            <Search size={16} className="opacity-60" />
            <input
              className="flex-1 bg-transparent text-sm outline-none"
              placeholder={G.Search}
              value={searchText}
              onFocus={() => useEditorStore.getState().updateAppState({ disableShortCuts: true })}
              onBlur={() => useEditorStore.getState().updateAppState({ disableShortCuts: false })}
              onChange={(e) => update({ searchText: e.target.value })}
            />
          </label>
          <LayoutButtons />
        </>
      }
    >
      <div role="tablist" className="flex flex-wrap gap-1">
        {GALLERY_CATEGORIES.map((c) => (
          <button
            key={c}
            type="button"
            role="tab"
            aria-selected={g.category === c}
            className={cn("rounded-full px-3 py-1 text-sm", g.category === c ? "bg-primary text-white" : "hover:bg-hover")}
            onClick={() => void g.loadCategory(c)}
          >
            {G.Categories[c]}
          </button>
        ))}
      </div>
      <div ref={scroller} className="flex-1 overflow-y-auto" onScroll={(e) => useGalleryStore.setState({ scrollTop: e.currentTarget.scrollTop })}>
        <Album
          items={g.entries.map((e, i) => ({ key: `${i}-${e.origin}`, ...e }))}
          onPick={(i) => {
            close();
            void g.choose(i);
          }}
        />
      </div>
    </DialogFrame>
  );
}
