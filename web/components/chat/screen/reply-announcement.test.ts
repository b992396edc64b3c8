import { describe, expect, it } from "vitest";
import type { ChatMessage } from "@/lib/records";
import { replyAnnouncement } from "./reply-announcement";

const question: ChatMessage = { id: "q", date: "", role: "user", content: "why?" };
const reply = (content: ChatMessage["content"], streaming: boolean, id = "r"): ChatMessage => ({ id, date: "", role: "assistant", content, streaming });

describe("reply announcements", () => {
  it.each([
    ["a reply starting is announced once", undefined, [question, reply("", true)], "r", { kind: "started" }],
    ["a growing reply says nothing more", "r", [question, reply("Because the", true)], "r", undefined],
    ["a finished reply is read whole, once", "r", [question, reply("Because the sky.", false)], undefined, { kind: "finished", text: "Because the sky." }],
    ["the reply's text part is read, not its pictures", "r", [question, reply([{ type: "text", text: "Here." }, { type: "image_url", image_url: { url: "x" } }], false)], undefined, { kind: "finished", text: "Here." }],
    ["a reply stopped empty is not read", "r", [question, reply("  ", false)], undefined, undefined],
    ["a streaming reply that was deleted is not read", "r", [question], undefined, undefined],
    ["nothing streaming, nothing said", undefined, [question, reply("old", false)], undefined, undefined],
    ["the sending preview is not a reply", undefined, [question, { ...reply("…", true), preview: true }], undefined, undefined],
  ] as const)("%s", (_name, before, messages, after, say) => {
    const next = replyAnnouncement(before, messages as readonly ChatMessage[]);
    expect(next.streamingId).toBe(after);
    expect(next.say).toEqual(say);
  });

  it("reads the finished reply when the next one has already started, then follows the new one", () => {
    const next = replyAnnouncement("r", [question, reply("first.", false), reply("", true, "r2")]);
    expect(next).toEqual({ streamingId: "r2", say: { kind: "finished", text: "first." } });
    expect(replyAnnouncement(next.streamingId, [question, reply("first.", false), reply("sec", true, "r2")]).say).toBeUndefined();
  });
});
