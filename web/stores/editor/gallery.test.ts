import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useGalleryStore } from "./gallery";

// The service answers each request when the test says so, in any order.
interface Pending {
  body: { keyword?: string };
  answer(result: unknown): void;
}
let pending: Pending[] = [];

function fakeFetch(_url: string, init: RequestInit) {
  return new Promise<Response>((resolve) => {
    pending.push({
      body: JSON.parse(String(init.body)),
      answer: (result) => resolve(new Response(JSON.stringify({ success: true, result }), { status: 200 })),
    });
  });
}

const record = (title: string) => ({ title, thumb: `t/${title}.jpg`, path: `p/${title}.jpg` });
const names = () => useGalleryStore.getState().entries.map((e) => e.name);
const searchFor = (keyword: string) => pending.find((p) => p.body.keyword === keyword)!;

beforeEach(() => {
  pending = [];
  vi.stubGlobal("fetch", vi.fn(fakeFetch));
  useGalleryStore.setState({ records: [record("少女")], entries: [], selected: 0 });
});
afterEach(() => vi.unstubAllGlobals());

describe("the gallery's entries follow the latest search text", () => {
  it("a search answered after the box was cleared leaves the category's pictures", async () => {
    const searching = useGalleryStore.getState().refreshEntries("猫");
    await useGalleryStore.getState().refreshEntries("");
    expect(names()).toEqual(["少女"]);
    searchFor("猫").answer([record("猫")]);
    await searching;
    expect(names()).toEqual(["少女"]);
  });

  it("of two searches, the later one wins whatever the order of the answers", async () => {
    const first = useGalleryStore.getState().refreshEntries("猫");
    const second = useGalleryStore.getState().refreshEntries("狗");
    searchFor("狗").answer([record("狗")]);
    await second;
    searchFor("猫").answer([record("猫")]);
    await first;
    expect(names()).toEqual(["狗"]);
  });

  it("a search answered in order replaces the category's pictures", async () => {
    const searching = useGalleryStore.getState().refreshEntries("猫");
    searchFor("猫").answer([record("猫"), record("黑猫")]);
    await searching;
    expect(names()).toEqual(["猫", "黑猫"]);
  });
});
