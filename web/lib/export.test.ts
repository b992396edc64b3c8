import { describe, expect, it } from "vitest";
import {
  addRange,
  exportedMessages,
  filterMessages,
  latestIds,
  selectableMessages,
  toJson,
  toMarkdown,
} from "./export";
import type { ChatMessage } from "./records";

let serial = 0;
function msg(content: string, more: Partial<ChatMessage> = {}): ChatMessage {
  serial += 1;
  return { id: `m${serial}`, date: "2026/12/15 10:00:00", role: serial % 2 ? "user" : "assistant", content, ...more };
}
const ids = (list: { id?: string }[]) => list.map((m) => m.id);

describe("message selector", () => {
  const q1 = msg("q1", { role: "user" });
  const a1 = msg("a1", { role: "assistant" });
  const q2 = msg("q2", { role: "user" });
  const a2 = msg("a2", { role: "assistant" });
  const conversation = [q1, a1, q2, a2];

  it.each([
    ["no clear", undefined, ["q1", "a1", "q2", "a2"]],
    ["cleared after the second question", 2, ["q2", "a2"]],
    ["cleared right now: nothing after the clear", 4, []],
    ["one message after the clear: the whole conversation", 3, ["q1", "a1", "q2", "a2"]],
  ])("%s", (_name, clearIndex, expected) => {
    expect(selectableMessages(conversation, clearIndex).map((m) => m.content)).toEqual(expected);
  });

  it.each([
    ["a failed reply hides its question too", [msg("q", { role: "user" }), msg("oops", { isError: true }), msg("next")], ["next"]],
    ["a streaming reply hides its question", [msg("q"), msg("…", { streaming: true })], []],
    ["an empty reply hides its question", [msg("q"), msg(""), msg("later")], ["later"]],
    ["a message without id is not listed", [msg("q", { id: "" }), msg("a")], ["a"]],
    [
      "a picture-only message counts as content",
      [msg("", { content: [{ type: "image_url", image_url: { url: "/p.png" } }] }), msg("a")],
      ["", "a"],
    ],
  ])("%s", (_name, messages, expected) => {
    expect(selectableMessages(messages).map((m) => (typeof m.content === "string" ? m.content : ""))).toEqual(expected);
  });

  it("searches by plain substring and shows all rows for an empty search", () => {
    const rows = [msg("alpha (beta)"), msg("gamma"), msg("[beta]")];
    expect(filterMessages(rows, "(beta")).toEqual([rows[0]]);
    expect(filterMessages(rows, "beta")).toEqual([rows[0], rows[2]]);
    expect(filterMessages(rows, "")).toEqual(rows);
  });

  it("picks the last four, or all when fewer are listed", () => {
    const rows = Array.from({ length: 6 }, (_, i) => msg(`m${i}`));
    expect([...latestIds(rows)]).toEqual(ids(rows.slice(2)));
    expect([...latestIds(rows.slice(0, 2))]).toEqual(ids(rows.slice(0, 2)));
  });

  it("adds a Shift-click range in either direction, keeping what was selected", () => {
    const rows = Array.from({ length: 6 }, (_, i) => msg(`m${i}`));
    const start = new Set([rows[0].id]);
    expect([...addRange(start, rows, 2, 4)].sort()).toEqual(ids([rows[0], rows[2], rows[3], rows[4]]).sort());
    expect([...addRange(start, rows, 4, 2)].sort()).toEqual(ids([rows[0], rows[2], rows[3], rows[4]]).sort());
  });

  it("exports the preset prompts when asked, then the selected messages in conversation order", () => {
    const context = [{ role: "system" as const, content: "be brief" }];
    const picked = new Set([a2.id, q1.id]);
    expect(exportedMessages(context, conversation, picked, true).map((m) => m.content)).toEqual(["be brief", "q1", "a2"]);
    expect(exportedMessages(context, conversation, picked, false).map((m) => m.content)).toEqual(["q1", "a2"]);
  });
});

describe("Markdown and JSON forms", () => {
  const messages = [
    { role: "user" as const, content: "  question with blanks  " },
    { role: "assistant" as const, content: "\n\n  answer  \n" },
    { role: "system" as const, content: [{ type: "text" as const, text: "parts" }] },
  ];

  it("starts with the topic and trims replies but not questions", () => {
    expect(toMarkdown("T", messages)).toBe(
      "# T\n\n## 用户:\n  question with blanks  \n\n## 助理:\nanswer\n\n## 助理:\nparts",
    );
  });

  it("opens the JSON with the system line and keeps contents as stored", () => {
    expect(toJson("T", messages)).toEqual({
      messages: [
        { role: "system", content: "你是一个助理 T" },
        { role: "user", content: "  question with blanks  " },
        { role: "assistant", content: "\n\n  answer  \n" },
        { role: "system", content: [{ type: "text", text: "parts" }] },
      ],
    });
  });
});
