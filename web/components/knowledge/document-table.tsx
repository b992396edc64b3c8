"use client";

import { useVirtualizer } from "@tanstack/react-virtual";
import { Trash2 } from "lucide-react";
import { memo, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { DocumentFile } from "@/clients/knowledge";
import { IconButton } from "@/components/ui/button";
import { ProgressBar } from "@/components/ui/progress-bar";
import Locale from "@/locales";
import { KnowledgeText } from "@/locales/knowledge";
import {
  formatSize,
  formatUpdateTime,
  nextSort,
  sortDocuments,
  sortMark,
  sortTitle,
  statusView,
  type SortColumn,
  type SortState,
} from "@/stores/knowledge/document-model";

const COLUMNS: { column: SortColumn; label: string; wide: boolean }[] = [
  { column: "name", label: KnowledgeText.Column.Name, wide: false },
  { column: "type", label: KnowledgeText.Column.Type, wide: true },
  { column: "size", label: KnowledgeText.Column.Size, wide: true },
  { column: "updateAt", label: KnowledgeText.Column.UpdatedAt, wide: true },
  { column: "status", label: KnowledgeText.Column.Status, wide: false },
];

const SORT_TITLES = {
  asc: KnowledgeText.Sort.Ascending,
  desc: KnowledgeText.Sort.Descending,
  clear: KnowledgeText.Sort.Clear,
};

/** A row with a plain status; one with a progress bar is measured when drawn. */
const ROW_ESTIMATE = 37;
const OVERSCAN = 10;

export interface DocumentTableProps {
  documents: readonly DocumentFile[];
  narrow: boolean;
  readOnly: boolean;
  onOpen: (document: DocumentFile) => void;
  onDelete: (document: DocumentFile) => void;
  /** The element the table scrolls in. */
  scroller: RefObject<HTMLElement | null>;
}

/**
 * The documents of a base. Only the rows near the screen are drawn: a base may hold
 * hundreds of documents, and laying out every row of the table made opening the base and
 * each sort wait for all of them. Spacer rows keep the table's height, so the scroll bar
 * and the page's length stay those of the whole table.
 */
export function DocumentTable({ documents, narrow, readOnly, onOpen, onDelete, scroller }: DocumentTableProps) {
  const [sort, setSort] = useState<SortState | undefined>();
  const rows = useMemo(() => sortDocuments(documents, sort), [documents, sort]);
  const columns = narrow ? COLUMNS.filter((c) => !c.wide) : COLUMNS;
  const body = useRef<HTMLTableSectionElement>(null);
  const [margin, setMargin] = useState(0);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_ESTIMATE,
    overscan: OVERSCAN,
    scrollMargin: margin,
    getItemKey: (index) => rows[index].id,
  });
  const shown = documents.length > 0;
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!shown || !element || !body.current) return;
    // Where the rows start in the scrolled content: below the padding and the heading row.
    const top = body.current.getBoundingClientRect().top - element.getBoundingClientRect().top + element.scrollTop;
    setMargin(Math.round(top));
  }, [shown, scroller, narrow]);

  if (!shown) return <p className="text-sm opacity-70">{KnowledgeText.NoDocuments}</p>;
  const items = virtualizer.getVirtualItems();
  const before = items.length > 0 ? items[0].start - margin : 0;
  const after = items.length > 0 ? virtualizer.getTotalSize() - (items[items.length - 1].end - margin) : 0;
  const span = columns.length + (readOnly ? 0 : 1);
  return (
    <table
      className="w-full table-fixed border-collapse text-sm"
      data-testid="knowledge-documents"
      aria-rowcount={rows.length + 1}
    >
      <thead>
        <tr aria-rowindex={1} className="border-b border-black/10 text-left dark:border-white/15">
          {columns.map(({ column, label }) => (
            <th key={column} className="py-2 pr-2 font-medium" aria-sort={ariaSort(sort, column)}>
              <button
                type="button"
                className="cursor-pointer select-none"
                title={SORT_TITLES[sortTitle(sort, column)]}
                onClick={() => setSort((current) => nextSort(current, column))}
              >
                {label}
                {sortMark(sort, column)}
              </button>
            </th>
          ))}
          {!readOnly && <th className="w-12" aria-label={Locale.KnowBase.Document.Delete} />}
        </tr>
      </thead>
      <tbody ref={body}>
        {before > 0 && <Spacer height={before} span={span} />}
        {items.map((item) => (
          <DocumentRow
            key={item.key}
            index={item.index}
            measure={virtualizer.measureElement}
            document={rows[item.index]}
            narrow={narrow}
            readOnly={readOnly}
            onOpen={onOpen}
            onDelete={onDelete}
          />
        ))}
        {after > 0 && <Spacer height={after} span={span} />}
      </tbody>
    </table>
  );
}

function Spacer({ height, span }: { height: number; span: number }) {
  return (
    <tr aria-hidden style={{ height }}>
      <td colSpan={span} className="p-0" />
    </tr>
  );
}

interface DocumentRowProps {
  index: number;
  measure: (node: Element | null) => void;
  document: DocumentFile;
  narrow: boolean;
  readOnly: boolean;
  onOpen: (document: DocumentFile) => void;
  onDelete: (document: DocumentFile) => void;
}

// A row is drawn again only when its own document changes, not on every scroll of the table.
const DocumentRow = memo(function DocumentRow({ index, measure, document, narrow, readOnly, onOpen, onDelete }: DocumentRowProps) {
  return (
    <tr
      ref={measure}
      data-index={index}
      aria-rowindex={index + 2}
      className="border-b border-black/5 dark:border-white/10"
      data-testid="knowledge-document"
    >
      <td className="truncate py-2 pr-2">
        <button type="button" className="max-w-full cursor-pointer truncate text-left text-primary" onClick={() => onOpen(document)}>
          {document.name}
        </button>
      </td>
      {!narrow && (
        <>
          <td className="py-2 pr-2">{document.type}</td>
          <td className="py-2 pr-2 tabular-nums">{formatSize(document.size)}</td>
          <td className="py-2 pr-2 tabular-nums">{formatUpdateTime(document.updateAt)}</td>
        </>
      )}
      <td className="py-2 pr-2" data-testid="knowledge-document-status">
        <DocumentStatus status={document.status} error={document.error} />
      </td>
      {!readOnly && (
        <td className="py-2 text-right">
          <IconButton
            aria-label={Locale.KnowBase.Document.Delete}
            variant="danger"
            icon={<Trash2 size={16} />}
            onClick={() => onDelete(document)}
          />
        </td>
      )}
    </tr>
  );
});

function ariaSort(sort: SortState | undefined, column: SortColumn) {
  if (!sort || sort.column !== column) return undefined;
  return sort.direction === "asc" ? "ascending" : "descending";
}

export function DocumentStatus({ status, error }: { status: string; error?: string }) {
  const view = statusView(status);
  switch (view.kind) {
    case "uploaded":
      return <span>{KnowledgeText.Status.Uploaded}</span>;
    case "indexed":
      return <span className="text-green-700 dark:text-green-400">{KnowledgeText.Status.Indexed}</span>;
    case "failed":
      return (
        <span className="text-red-600" title={error}>
          {KnowledgeText.Status.Failed}
        </span>
      );
    case "loading":
    case "indexing":
      return (
        <div className="flex flex-col gap-1">
          <span>{view.kind === "loading" ? KnowledgeText.Status.Loading : KnowledgeText.Status.Indexing}</span>
          <ProgressBar value={view.percent} />
        </div>
      );
    default:
      return null;
  }
}
