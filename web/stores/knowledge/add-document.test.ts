// How indexing ends for a row, against a small service that answers as the real one may.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatServiceFixture, type Answer } from "@/clients/chat-service.fixture";
import { DOCUMENT_PATH, KnowledgeClient } from "@/clients/knowledge";
import { addDocument } from "./add-document";

const service = new ChatServiceFixture();
beforeAll(() => service.start());
afterAll(() => service.stop());
beforeEach(() => service.reset());

async function statusesFor(index: Answer) {
  service.answer(`POST ${DOCUMENT_PATH}/indexDocument`, index);
  const statuses: string[] = [];
  const client = new KnowledgeClient({ baseUrl: service.baseUrl, token: "tok", onUnauthorized: vi.fn() });
  await addDocument(new File(["# a"], "a.md", { type: "text/markdown" }), "kb-1", {
    client,
    upload: async (file, folder) => `${folder}/${file.name}`,
    onAdded: () => undefined,
    onStatus: (_id, status) => statuses.push(status),
  });
  return statuses;
}

describe("adding a document", () => {
  it.each([
    { name: "a plain-text answer stays as the row's final message", index: { raw: "文档已在索引中", contentType: "text/plain; charset=utf-8" }, last: "文档已在索引中" },
    { name: "a stream that ends with [DONE] leaves the row indexed", index: { raw: 'data: {"event":"loading","content":50}\n\ndata: [DONE]\n\n', contentType: "text/event-stream" }, last: "indexed" },
  ])("$name", async ({ index, last }) => {
    expect((await statusesFor(index)).at(-1)).toBe(last);
  });
});
