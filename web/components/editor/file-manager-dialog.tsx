"use client";

import { ArrowDownWideNarrow, ArrowUpNarrowWide, Download, Search } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import Locale from "@/locales";
import { cn } from "@/lib/utils";
import { useEditorStore, type FileManagerState } from "@/stores/editor";
import { ERROR_TITLE } from "@/stores/editor/gallery";
import { mediaThumbnail, useFileManagerStore } from "@/stores/editor/file-manager";
import { Album, DialogFrame, LayoutButtons } from "./gallery-dialog";
import { useViewStore } from "./view-store";

const FILTER_DELAY_MS = 300;

export function FileManagerDialog() {
  const open = useViewStore((s) => s.fileManagerOpen);
  const enabled = useEditorStore((s) => s.serverConfig.enableFileManager);
  const fm = useEditorStore((s) => s.fileManagerState);
  const update = useEditorStore((s) => s.updateFileManagerState);
  const list = useFileManagerStore();
  const [typed, setTyped] = useState(fm.searchText);
  const scroller = useRef<HTMLDivElement>(null);
  const F = Locale.Inpaint.FileManagerDialog;

  useEffect(() => {
    if (open && enabled) void useFileManagerStore.getState().load(useFileManagerStore.getState().tab);
  }, [open, enabled]);
  useEffect(() => {
    const t = setTimeout(() => update({ searchText: typed }), FILTER_DELAY_MS);
    return () => clearTimeout(t);
  }, [typed, update]);
  useEffect(() => {
    if (open) useFileManagerStore.getState().arrange(fm);
  }, [open, fm, list.list]);
  useEffect(() => {
    if (!open) return;
    const t = setTimeout(() => scroller.current?.scrollTo({ top: useFileManagerStore.getState().scrollTop }), 100);
    return () => clearTimeout(t);
  }, [open]);

  if (!open || !enabled) return null;
  const close = () => useViewStore.getState().set({ fileManagerOpen: false });
  return (
    <DialogFrame
      testId="file-manager-dialog"
      onClose={close}
      title={
        <>
          <h2 className="text-lg font-semibold">{`${F.Title} (${list.shown.length})`}</h2>
          <LayoutButtons />
          <label className="flex w-[250px] items-center gap-2 rounded-lg border border-black/10 px-2 py-1 dark:border-white/20">
            <Search size={16} className="opacity-60" />
            <input className="flex-1 bg-transparent text-sm outline-none" placeholder={F.Search} value={typed} onChange={(e) => setTyped(e.target.value)} />
          </label>
        </>
      }
    >
      <div className="flex flex-wrap items-center gap-2">
        {(["input", "output"] as const).map((tab) => (
          <button key={tab} type="button" role="tab" aria-selected={list.tab === tab} className={cn("rounded-full px-3 py-1 text-sm", list.tab === tab ? "bg-primary text-white" : "hover:bg-hover")} onClick={() => void list.load(tab)}>
            {tab === "input" ? F.InputTab : F.OutputTab}
          </button>
        ))}
        <select
          aria-label={F.SortName}
          className="ml-auto rounded-md border border-black/10 bg-app-white px-2 py-1 text-sm dark:border-white/20"
          value={fm.sortBy}
          onChange={(e) => update({ sortBy: e.target.value as FileManagerState["sortBy"] })}
        >
          <option value="name">{F.SortName}</option>
          <option value="ctime">{F.SortCreated}</option>
          <option value="mtime">{F.SortModified}</option>
        </select>
        <button
          type="button"
          title={fm.sortOrder === "desc" ? F.Descending : F.Ascending}
          aria-label={fm.sortOrder === "desc" ? F.Descending : F.Ascending}
          onClick={() => update({ sortOrder: fm.sortOrder === "desc" ? "asc" : "desc" })}
        >
          {fm.sortOrder === "desc" ? <ArrowDownWideNarrow size={18} /> : <ArrowUpNarrowWide size={18} />}
        </button>
      </div>
      {list.error ? (
        <div role="alert" className="rounded-lg bg-red-600 p-3 text-sm text-white">
          <div className="font-semibold">{ERROR_TITLE}</div>
          {list.error}
        </div>
      ) : (
        <div ref={scroller} className="flex-1 overflow-y-auto" onScroll={(e) => useFileManagerStore.setState({ scrollTop: e.currentTarget.scrollTop })}>
          {list.shown.length === 0 && <p className="py-10 text-center text-sm opacity-70">{F.Empty}</p>}
          <Album
            items={list.shown.map((m) => {
              const src = mediaThumbnail(list.tab, m);
              return {
                key: m.name,
                src,
                name: m.name,
                width: 512,
                height: Math.ceil((m.height * 512) / m.width),
                extra: (
                  <a href={src} download={m.name} className="absolute right-1 top-1 rounded bg-black/50 p-1 text-white" aria-label={F.Download}>
                    <Download size={12} />
                  </a>
                ),
              };
            })}
            onPick={(i) => {
              close();
              void list.choose(i);
            }}
          />
        </div>
      )}
    </DialogFrame>
  );
}
