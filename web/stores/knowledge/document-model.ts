// The knowledge page's rules as plain functions: how a status reads, how the table sorts,
// what a new base and a new document look like.
import { format } from "date-fns";
import { nanoid } from "nanoid";
import type { DocumentFile } from "@/clients/knowledge";
import { FAILED_STATUS, INDEXED_STATUS, UPLOADED_STATUS } from "@/clients/knowledge";
import type { KnowBase } from "@/lib/records";

/** The extensions the file picker offers. */
export const DOCUMENT_ACCEPT = ".doc,.docx,.pdf,.txt,.md";
export const UPLOAD_FOLDER = "upload";

export type StatusView =
  | { kind: "uploaded" | "indexed" | "failed" | "none" }
  | { kind: "loading" | "indexing"; percent: number };

/** How a document's status is shown: "loading:57" parses, any other "event:n" indexes. */
export function statusView(status: string | undefined): StatusView {
  if (status === UPLOADED_STATUS) return { kind: "uploaded" };
  if (status === INDEXED_STATUS) return { kind: "indexed" };
  if (status === FAILED_STATUS) return { kind: "failed" };
  if (typeof status !== "string") return { kind: "none" };
  const colon = status.indexOf(":");
  if (colon < 0) return { kind: "none" };
  const percent = Number.parseFloat(status.slice(colon + 1));
  const value = Number.isFinite(percent) ? percent : 0;
  return { kind: status.startsWith("loading:") ? "loading" : "indexing", percent: value };
}

/** True while the row shows a progress bar. */
export function isInProgress(status: string | undefined): boolean {
  const view = statusView(status);
  return view.kind === "loading" || view.kind === "indexing";
}

export type SortColumn = "name" | "type" | "size" | "updateAt" | "status";
export type SortDirection = "asc" | "desc";
export interface SortState {
  column: SortColumn;
  direction: SortDirection;
}

const NUMERIC: ReadonlySet<SortColumn> = new Set(["size"]);

/**
 * The next sorting after a click on `column`: a text column sorts ascending first, a number
 * column descending; the second click turns it round, the third clears it.
 */
export function nextSort(current: SortState | undefined, column: SortColumn): SortState | undefined {
  const first: SortDirection = NUMERIC.has(column) ? "desc" : "asc";
  if (!current || current.column !== column) return { column, direction: first };
  if (current.direction === first) return { column, direction: first === "asc" ? "desc" : "asc" };
  return undefined;
}

/** The heading's title: what the next click does. */
export function sortTitle(current: SortState | undefined, column: SortColumn): "asc" | "desc" | "clear" {
  const next = nextSort(current, column);
  return next ? next.direction : "clear";
}

/** The mark after a sorted heading: a space and 🔼 or 🔽. */
export function sortMark(current: SortState | undefined, column: SortColumn): string {
  if (!current || current.column !== column) return "";
  return current.direction === "asc" ? " \u{1F53C}" : " \u{1F53D}";
}

export function sortDocuments(documents: readonly DocumentFile[], sort: SortState | undefined): DocumentFile[] {
  if (!sort) return [...documents];
  const factor = sort.direction === "asc" ? 1 : -1;
  const key = (document: DocumentFile): string | number => {
    const value = document[sort.column];
    return NUMERIC.has(sort.column) ? Number(value) || 0 : String(value ?? "");
  };
  return [...documents].sort((a, b) => {
    const x = key(a);
    const y = key(b);
    if (typeof x === "number" && typeof y === "number") return (x - y) * factor;
    return String(x).localeCompare(String(y), "zh-Hans-CN") * factor;
  });
}

/** A new base: fresh id, named after the number of bases there will be. */
export function newBase(existing: readonly KnowBase[]): KnowBase {
  return { id: nanoid(), name: `知识库${existing.length + 1}` };
}

/** The type of a file name: the part after its last ".". */
export function documentType(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1);
}

/** The record of a freshly uploaded document. */
export function makeDocumentFile(
  file: { name: string; size: number },
  path: string,
  baseId: string,
  now: Date = new Date(),
): DocumentFile {
  return {
    id: nanoid(),
    name: file.name,
    type: documentType(file.name),
    path,
    baseId,
    size: file.size,
    status: UPLOADED_STATUS,
    updateAt: now.toISOString(),
  };
}

/** Bytes in the largest unit that keeps a number of at least 1. */
export function formatSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 1024) return `${Math.max(0, Math.round(bytes || 0))} B`;
  const units = ["KB", "MB", "GB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value >= 10 ? Math.round(value) : value.toFixed(1)} ${units[unit]}`;
}

/** "YYYY-MM-DD HH:mm" in local time; the text as it is when it is no date. */
export function formatUpdateTime(value: string | number | undefined): string {
  if (value === undefined || value === "") return "";
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? String(value) : format(date, "yyyy-MM-dd HH:mm");
}
