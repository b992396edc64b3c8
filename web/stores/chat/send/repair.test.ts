import { describe, expect, it } from "vitest";
import { makeMessage, type ChatMessage } from "@/lib/records";
import { ControllerRegistry } from "./controllers";
import { emptyResponseBlock, repairUnfinishedMessages, STALE_REPLY_MS } from "./repair";

const now = Date.parse("2024-06-24T16:00:00Z");
const at = (msAgo: number) => new Date(now - msAgo).toLocaleString();
const reply = (fields: Partial<ChatMessage>) => makeMessage({ id: "r", role: "assistant", ...fields });

describe("repairUnfinishedMessages", () => {
  it.each([
    ["an old empty placeholder becomes a visible error", { date: at(STALE_REPLY_MS + 2000), streaming: true, content: "" }, { streaming: false, isError: true, content: emptyResponseBlock() }],
    ["an old reply with text only stops typing", { date: at(STALE_REPLY_MS + 2000), streaming: true, content: "half" }, { streaming: false, content: "half" }],
    ["an old finished reply with no text becomes an error", { date: at(STALE_REPLY_MS + 2000), content: "" }, { streaming: false, isError: true, content: emptyResponseBlock() }],
    ["a failed reply stops typing at once", { date: at(0), streaming: true, isError: true, content: "boom" }, { streaming: false, isError: true, content: "boom" }],
    ["an unreadable date with no running request is repaired", { date: "24.6.2024, 16:00:00", streaming: true, content: "" }, { streaming: false, isError: true }],
  ])("%s", (_name, fields, expected) => {
    const repaired = repairUnfinishedMessages([reply(fields)], now);
    expect(repaired?.[0]).toMatchObject(expected);
  });

  it.each([
    ["a reply still streaming within the minute", { date: at(STALE_REPLY_MS - 2000), streaming: true, content: "" }],
    ["an old finished reply with text", { date: at(STALE_REPLY_MS * 10), content: "done" }],
    ["an old reply with a picture only", { date: at(STALE_REPLY_MS * 10), content: [{ type: "image_url" as const, image_url: { url: "data:x" } }] }],
    ["a repaired reply, a second time", { date: at(STALE_REPLY_MS * 10), streaming: false, isError: true, content: emptyResponseBlock() }],
  ])("leaves %s alone", (_name, fields) => {
    expect(repairUnfinishedMessages([reply(fields)], now)).toBeUndefined();
  });

  it.each([
    ["an unreadable date", "24.6.2024, 16:00:00"],
    ["a date past the minute (a slow model)", at(STALE_REPLY_MS * 3)],
  ])("leaves a reply with %s alone while its request runs", (_name, date) => {
    const registry = new ControllerRegistry();
    registry.add("s", "r", new AbortController());
    const message = reply({ date, streaming: true, content: "" });
    expect(repairUnfinishedMessages([message], now, (m) => registry.has("s", m.id))).toBeUndefined();
  });

  it("changes only the messages that need it", () => {
    const fine = makeMessage({ date: at(STALE_REPLY_MS * 2), content: "question" });
    const stuck = reply({ date: at(STALE_REPLY_MS * 2), streaming: true, content: "" });
    const repaired = repairUnfinishedMessages([fine, stuck], now)!;
    expect(repaired[0]).toBe(fine);
    expect(repaired[1]).not.toBe(stuck);
    expect(stuck.streaming).toBe(true);
  });
});

describe("ControllerRegistry", () => {
  it("stops one request or all, and tells whether any runs", () => {
    const registry = new ControllerRegistry();
    const heard: boolean[] = [];
    registry.subscribe(() => heard.push(registry.hasPending()));
    const [a, b] = [new AbortController(), new AbortController()];
    expect(registry.add("s1", "m1", a)).toBe("s1,m1");
    registry.add("s2", "m2", b);
    registry.stop("s1", "m1");
    expect([a.signal.aborted, b.signal.aborted]).toEqual([true, false]);
    registry.stopAll();
    expect(b.signal.aborted).toBe(true);
    expect(registry.hasPending()).toBe(true);
    registry.remove("s1", "m1");
    registry.remove("s2", "m2");
    registry.remove("s2", "m2");
    expect(registry.hasPending()).toBe(false);
    expect(heard).toEqual([true, true, true, false]);
  });
});
