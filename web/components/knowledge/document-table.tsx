"use client";

import { Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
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
} from "./document-model";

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

export interface DocumentTableProps {
  documents: readonly DocumentFile[];
  narrow: boolean;
  readOnly: boolean;
  onOpen: (document: DocumentFile) => void;
  onDelete: (document: DocumentFile) => void;
}

export function DocumentTable({ documents, narrow, readOnly, onOpen, onDelete }: DocumentTableProps) {
  const [sort, setSort] = useState<SortState | undefined>();
  const rows = useMemo(() => sortDocuments(documents, sort), [documents, sort]);
  const columns = narrow ? COLUMNS.filter((c) => !c.wide) : COLUMNS;
  if (documents.length === 0) return <p className="text-sm opacity-70">{KnowledgeText.NoDocuments}</p>;
  return (
    <table className="w-full table-fixed border-collapse text-sm" data-testid="knowledge-documents">
      <thead>
        <tr className="border-b border-black/10 text-left dark:border-white/15">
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
      <tbody>
        {rows.map((document) => (
          <tr key={document.id} className="border-b border-black/5 dark:border-white/10" data-testid="knowledge-document">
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
        ))}
      </tbody>
    </table>
  );
}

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
