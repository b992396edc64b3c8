// The knowledge client and the add-document steps against the real local services.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { addDocument } from "@/components/knowledge/add-document";
import { noteMissingBinary, startLocalServices, type LocalServices } from "./chat/local-services.fixture";
import { KnowledgeClient, type DocumentFile } from "./knowledge";
import { CHEAP_PASSWORDS, signUp } from "./local-account.fixture";
import { upload } from "./upload";
import { LangChainClient } from "./chat/langchain";

const missing = noteMissingBinary();
let services: LocalServices;
let token: string;

beforeAll(async () => {
  if (missing) return;
  services = await startLocalServices(CHEAP_PASSWORDS);
  token = await signUp(services.chatBaseUrl, "reader");
}, 60_000);
afterAll(() => services?.stop());
beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  return () => vi.restoreAllMocks();
});

function client(onUnauthorized = vi.fn(), as = token) {
  return new KnowledgeClient({ baseUrl: services.chatBaseUrl, token: as, onUnauthorized });
}

async function add(name: string, content: BlobPart, baseId: string, type = "text/plain") {
  const statuses: string[] = [];
  const errors: string[] = [];
  const rows: DocumentFile[] = [];
  const knowledge = client();
  const document = await addDocument(new File([content], name, { type }), baseId, {
    client: knowledge,
    upload: (file, folder) => upload(file, folder, { baseUrl: services.chatBaseUrl, token }),
    onAdded: (row) => rows.push(row),
    onStatus: (_id, status, error) => {
      statuses.push(status);
      if (error) errors.push(error);
    },
  });
  return { document, statuses, errors, rows, knowledge };
}

describe.skipIf(missing)("knowledge bases through the client", () => {
  it("creates, renames, lists and deletes a base", async () => {
    const knowledge = client();
    expect((await knowledge.saveBase({ id: "kb-crud-000000000000001", name: "知识库1" })).success).toBe(true);
    await knowledge.saveBase({ id: "kb-crud-000000000000001", name: "Renamed" });
    const names = (await knowledge.getBases()).map((base) => base.name);
    expect(names).toContain("Renamed");
    expect(names).not.toContain("知识库1");
    await knowledge.deleteBase("kb-crud-000000000000001");
    expect((await knowledge.getBases()).map((base) => base.name)).not.toContain("Renamed");
  });

  it("adds a document: uploaded, parsed, indexed, then its segments can be read", async () => {
    await client().saveBase({ id: "kb-docs-000000000000001", name: "Docs" });
    const { document, statuses, rows, knowledge } = await add(
      "notes.final.md",
      "# Notes\n\nThe launch is on Friday at nine.\n\n发布会在周五上午九点举行。",
      "kb-docs-000000000000001",
    );
    expect(rows).toHaveLength(1);
    expect(document).toMatchObject({ name: "notes.final.md", type: "md", path: "upload/notes.final.md", status: "uploaded" });
    expect(statuses[0]).toBe("loading:0");
    expect(statuses).toContain("embedding:100");
    expect(statuses.at(-1)).toBe("indexed");
    const listed = await knowledge.listDocuments("kb-docs-000000000000001");
    expect(listed.result).toEqual([expect.objectContaining({ id: document!.id, status: "indexed" })]);
    const segments = await knowledge.listSegments(document!.id);
    expect(segments.map((s) => s.content).join("\n")).toContain("发布会在周五上午九点举行。");
    expect(segments[0]).toMatchObject({ position: 0, wordCount: expect.any(Number) });
  });

  // A Word 97 file goes through an outside converter (antiword, else catdoc): on a desktop
  // without one, this is the format that fails.
  it("indexes a Word 97 .doc document, English and Chinese", async () => {
    await client().saveBase({ id: "kb-word-000000000000001", name: "Word" });
    const doc = readFileSync(fileURLToPath(new URL("./fixtures/minutes.doc", import.meta.url)));
    const { statuses, errors, document, knowledge } = await add("minutes.doc", doc, "kb-word-000000000000001", "application/msword");
    expect(errors).toEqual([]);
    expect(statuses.at(-1)).toBe("indexed");
    const text = (await knowledge.listSegments(document!.id)).map((s) => s.content).join("\n");
    expect(text).toContain("third Sunday of October");
    expect(text).toContain("秋收节定在十月的第三个星期日。");
  });

  it("marks a document the service cannot read as failed, with the reason", async () => {
    await client().saveBase({ id: "kb-fail-000000000000001", name: "Fail" });
    const { statuses, errors } = await add("broken.pdf", "%PDF-1.4 not really", "kb-fail-000000000000001");
    expect(statuses.at(-1)).toBe("failed");
    expect(errors[0]).toMatch(/damaged/);
  });

  it("reports a token the service refuses on the data paths and on the index stream", async () => {
    const onUnauthorized = vi.fn();
    const refused = client(onUnauthorized, "no.such-token");
    const answer = await refused.listDocuments("anything");
    expect(answer.code).toBe(401);
    const onError = vi.fn();
    await refused.indexDocument({ id: "d", baseId: "b", path: "upload/x.md" }, { onUpdate: vi.fn(), onFinish: vi.fn(), onError });
    expect(onUnauthorized).toHaveBeenCalledTimes(2);
    expect(onError).toHaveBeenCalledOnce();
  });

  // The chat requests carry no sign-in token of their own; with a base named they carry the
  // account's, and the service answers from a base only for the account that owns it.
  it.each([
    { sent: "the owner's token", accountToken: () => token, quotes: true },
    { sent: "no token", accountToken: () => undefined, quotes: false },
  ])("answers a chat from an own base with $sent: quotes it = $quotes", async ({ accountToken, quotes }) => {
    const baseId = "kb-chat-000000000000001";
    await client().saveBase({ id: baseId, name: "Launch" });
    if (!(await client().listDocuments(baseId)).result?.length) {
      await add("launch.md", "# Launch\n\nThe rocket launch is on Friday at nine.", baseId);
    }
    const finished: string[] = [];
    const errors: Error[] = [];
    await new LangChainClient({ baseUrl: services.chatBaseUrl }).chat({
      messages: [{ role: "user", content: "When is the rocket launch?" }],
      config: { model: "qwen-turbo", stream: false },
      baseId,
      accountToken: accountToken(),
      onFinish: (text) => finished.push(text),
      onError: (error) => errors.push(error),
    });
    const text = finished.join("");
    if (quotes) {
      expect(errors).toEqual([]);
      expect(text).toContain("launch.md");
      expect(text).toContain("Friday at nine");
    } else {
      expect(text).not.toContain("Friday at nine");
    }
  });
});
