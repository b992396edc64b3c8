import { describe, expect, it } from "vitest";
import type { DocumentFile } from "@/clients/knowledge";
import {
  formatSize,
  formatUpdateTime,
  makeDocumentFile,
  newBase,
  nextSort,
  sortDocuments,
  sortMark,
  statusView,
  type SortState,
} from "./document-model";

describe("document status", () => {
  it.each([
    ["uploaded", { kind: "uploaded" }],
    ["loading:57", { kind: "loading", percent: 57 }],
    ["embedding:3", { kind: "indexing", percent: 3 }],
    ["split:12.6", { kind: "indexing", percent: 12.6 }],
    ["indexed", { kind: "indexed" }],
    ["failed", { kind: "failed" }],
    ["something", { kind: "none" }],
    [undefined, { kind: "none" }],
  ])("%s reads as %j", (status, view) => {
    expect(statusView(status)).toEqual(view);
  });
});

describe("sorting the document table", () => {
  it("cycles a text column ascending, descending, cleared and a number column the other way first", () => {
    const clicks = (column: "name" | "size") => {
      const seen: (SortState | undefined)[] = [];
      let state: SortState | undefined;
      for (let i = 0; i < 3; i++) seen.push((state = nextSort(state, column)));
      return seen.map((s) => s?.direction ?? "none");
    };
    expect(clicks("name")).toEqual(["asc", "desc", "none"]);
    expect(clicks("size")).toEqual(["desc", "asc", "none"]);
    expect(nextSort({ column: "name", direction: "desc" }, "type")).toEqual({ column: "type", direction: "asc" });
  });

  it("marks the sorted heading and orders rows by it", () => {
    const docs = [
      { name: "b.md", size: 10 },
      { name: "a.pdf", size: 300 },
      { name: "c.txt", size: 2 },
    ] as DocumentFile[];
    expect(sortDocuments(docs, { column: "size", direction: "desc" }).map((d) => d.size)).toEqual([300, 10, 2]);
    expect(sortDocuments(docs, { column: "name", direction: "asc" }).map((d) => d.name)).toEqual(["a.pdf", "b.md", "c.txt"]);
    expect(sortDocuments(docs, undefined)).toEqual(docs);
    expect(sortMark({ column: "name", direction: "asc" }, "name")).toBe(" \u{1F53C}");
    expect(sortMark({ column: "name", direction: "desc" }, "name")).toBe(" \u{1F53D}");
    expect(sortMark({ column: "name", direction: "desc" }, "size")).toBe("");
  });
});

describe("new records", () => {
  it("names a new base after the count of bases it joins", () => {
    const base = newBase([{ id: "1", name: "a" }, { id: "2", name: "b" }, { id: "3", name: "c" }]);
    expect(base.name).toBe("知识库4");
    expect(base.id).toMatch(/^[A-Za-z0-9_-]{21}$/);
  });

  it("makes a document of a picked file with the type after the last dot", () => {
    const now = new Date("2026-12-15T10:00:00Z");
    const doc = makeDocumentFile({ name: "notes.final.md", size: 42 }, "upload/notes.final.md", "kb1", now);
    expect(doc).toMatchObject({
      name: "notes.final.md",
      type: "md",
      path: "upload/notes.final.md",
      baseId: "kb1",
      size: 42,
      status: "uploaded",
      updateAt: "2026-12-15T10:00:00.000Z",
    });
    expect(doc.id).toHaveLength(21);
  });

  it.each([
    [512, "512 B"],
    [2048, "2.0 KB"],
    [5 * 1024 * 1024, "5.0 MB"],
    [300 * 1024 * 1024, "300 MB"],
  ])("shows %d bytes as %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it("shows the update time to the minute", () => {
    expect(formatUpdateTime(new Date(2026, 11, 15, 9, 5).toISOString())).toBe("2026-12-15 09:05");
    expect(formatUpdateTime("not a date")).toBe("not a date");
  });
});
