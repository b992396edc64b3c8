"use client";

import { useEffect, useState } from "react";
import { Check, Eye, Link2 } from "lucide-react";
import Locale from "@/locales";
import { showToast } from "@/components/ui/toast";
import { buildSettings } from "@/lib/build-settings";
import { copyToClipboard } from "@/components/ui/clipboard";
import { formatCount } from "@/lib/share-format";
import { deleteSecondsLeft } from "@/stores/share";
import { deleteKeyFor } from "@/stores/share-keys";
import { DeleteControl } from "./delete-control";
import { SaveButton } from "./save-button";

/**
 * The short link of a conversation. The exported site has one page for every id, so the id
 * travels in the query ("/share/c?id="); a path per id would not be served.
 */
export function shortLink(id: string): string {
  return `${buildSettings.siteUrl}/share/c?id=${encodeURIComponent(id)}`;
}

function CopyLink({ id }: { id: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      data-testid="copy-link"
      onClick={async () => {
        if (await copyToClipboard(shortLink(id))) {
          showToast(Locale.ShareSquare.Bar.Copied);
          setCopied(true);
        }
      }}
      className="inline-flex cursor-pointer items-center gap-1 rounded-md px-2 py-1 text-sm hover:bg-hover"
    >
      {copied ? <Check size={14} /> : <Link2 size={14} />}
      {Locale.ShareSquare.Bar.Copy}
    </button>
  );
}

/** Under a shared conversation: the product, copy-link, save, delete (for its publisher) and views. */
export function BottomBar({ id, views, saves }: { id: string; views: number; saves: number }) {
  const [deleteTtl, setDeleteTtl] = useState(0);
  const deleteKey = deleteKeyFor(id);
  useEffect(() => {
    void deleteSecondsLeft(id, deleteKey, "bar").then(setDeleteTtl);
  }, [id, deleteKey]);

  return (
    <div data-testid="share-bottom-bar" className="sticky bottom-0 z-30 flex flex-wrap items-center gap-3 border-t border-black/10 bg-app-white px-4 py-2 dark:border-white/20">
      <a href={buildSettings.siteUrl} target="_blank" rel="noopener noreferrer" className="flex items-center gap-2">
        {/* eslint-disable-next-line @next/next/no-img-element -- the product's own logo */}
        <img src="/Q.png" alt="" width={24} height={24} className="no-dark size-6" />
        <span className="font-semibold">Quorvel</span>
      </a>
      <a href={buildSettings.siteUrl} target="_blank" rel="noopener noreferrer" className="text-xs opacity-70">
        {Locale.ShareSquare.Bar.Credit}
      </a>
      <div className="ml-auto flex items-center gap-1">
        <CopyLink id={id} />
        <SaveButton id={id} saves={saves} />
        {deleteTtl > 0 && <DeleteControl id={id} ttl={deleteTtl} deleteKey={deleteKey} />}
        <span className="inline-flex items-center gap-1 px-2 text-sm" title={Locale.ShareSquare.Bar.ViewCount} data-testid="view-count">
          <Eye size={14} />
          {formatCount(views)}
        </span>
      </div>
    </div>
  );
}
