// The share client against the real local services: the reading rule, publishing with its
// title cut, and the signed-in paths.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { noteMissingBinary, startLocalServices, type LocalServices } from "./chat/local-services.fixture";
import {
  countView,
  deleteShared,
  deleteTime,
  listSaved,
  listSquare,
  publishConversation,
  readComments,
  readShareAnswer,
  readShared,
  savedState,
  setSaved,
  shareItems,
  shareTitle,
  writeComment,
} from "./share";

describe("share title and items", () => {
  it.each([
    ["a title of 181 characters is cut to 180 and ...", "a".repeat(181), `${"a".repeat(180)}...`],
    ["a title of 180 characters is sent unchanged", "b".repeat(180), "b".repeat(180)],
    ["a short one stays", "hi", "hi"],
    ["emoji count as one character each", "😀".repeat(181), `${"😀".repeat(180)}...`],
    ["a cut after 179 letters keeps the whole emoji that follows", `${"a".repeat(179)}😀😀`, `${"a".repeat(179)}😀...`],
    ["180 emoji are sent unchanged", "😀".repeat(180), "😀".repeat(180)],
  ])("%s", (_name, first, title) => {
    expect(shareTitle([{ from: "human", value: first }])).toBe(title);
  });

  it("keeps a given title and closes the items with the line naming the site", () => {
    const items = shareItems([{ role: "user", text: "q" }, { role: "assistant", text: "a" }, { role: "system", text: "s" }], "http://site.test");
    expect(items).toEqual([
      { from: "human", value: "q" },
      { from: "gpt", value: "a" },
      { from: "gpt", value: "s" },
      { from: "human", value: "分享自 [Quorvel]: http://site.test" },
    ]);
    expect(shareTitle(items, "given")).toBe("given");
  });
});

describe("reading rule", () => {
  it.each([
    [new Response(JSON.stringify({ error: "not found" }), { status: 404 }), "not found (404)"],
    [new Response("<html>", { status: 502 }), "An unexpected error occurred"],
    [new Response(JSON.stringify({ message: "x" }), { status: 500 }), "An unexpected error occurred"],
  ])("a failed answer becomes its error or the general message", async (response, message) => {
    await expect(readShareAnswer(response)).rejects.toThrow(message);
  });
});

const skip = noteMissingBinary();
describe.skipIf(skip)("share paths of the local services", () => {
  let services: LocalServices;
  let token = "";
  beforeAll(async () => {
    services = await startLocalServices();
    const base = services.chatBaseUrl;
    const post = (path: string, body: unknown) =>
      fetch(base + path, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
    await post("/sys/user/register", { username: "reader", password: "password1" });
    token = ((await (await post("/sys/login", { username: "reader", password: "password1" })).json()) as { result: { token: string } }).result.token;
  }, 30_000);
  afterAll(() => services?.stop());

  it("publishes, reads, counts, comments, saves and deletes with the key", async () => {
    const baseUrl = services.chatBaseUrl;
    const items = shareItems([{ role: "user", text: "问题" }, { role: "assistant", text: "回答" }], "http://site.test");
    const outcome = await publishConversation(baseUrl, { avatar: null, title: shareTitle(items), items });
    const published = outcome.ok ? outcome.value : undefined;
    expect(published?.id).toBeTruthy();
    const id = published!.id;

    expect((await listSquare({ baseUrl }))[0]).toMatchObject({ id, title: "问题", views: 0, comments: 0, saves: 0 });
    await countView({ baseUrl, token }, id);
    await countView({ baseUrl, token }, id);
    expect(await readShared({ baseUrl }, id)).toMatchObject({ content: { title: "问题", items }, views: 1 });

    expect(await writeComment({ baseUrl, token: "" }, id, 1, "hi")).toHaveProperty("error");
    expect(await writeComment({ baseUrl, token }, id, 1, "first!")).not.toHaveProperty("error");
    expect((await readComments({ baseUrl }, id)).map((c) => [c.position, c.content, c.user.username])).toEqual([[1, "first!", "reader"]]);

    await expect(savedState({ baseUrl, token: "" }, id)).rejects.toThrow(/\(401\)/);
    await setSaved({ baseUrl, token }, id, true);
    expect(await savedState({ baseUrl, token }, id)).toEqual({ saved: true });
    expect((await listSaved({ baseUrl, token })).map((s) => s.id)).toEqual([id]);

    expect((await deleteTime({ baseUrl, token }, id)).ttl).toBe(-1);
    await expect(deleteShared({ baseUrl, token }, id)).rejects.toThrow(/\(403\)/);
    expect((await deleteTime({ baseUrl }, id, published!.deleteKey)).ttl).toBeGreaterThan(50);
    await deleteShared({ baseUrl }, id, published!.deleteKey);
    await expect(readShared({ baseUrl }, id)).rejects.toThrow(/\(404\)/);
  });

  it("reports a refused publish instead of returning nothing", async () => {
    expect(await publishConversation(services.chatBaseUrl, { avatar: null, title: "t", items: [] })).toMatchObject({
      ok: false,
      kind: "refused",
      status: 400,
    });
  });
});
