import { describe, expect, it, vi } from "vitest";
import { updateAgentAvatars } from "./agent-admin";
import { setUpChatService } from "./chat-service.fixture";

vi.mock("@/lib/build-settings", async (original) => ({
  ...(await original<typeof import("@/lib/build-settings")>()),
  get CHAT_BASE_URL() {
    return harness.service.baseUrl;
  },
}));

const harness = setUpChatService("tok-admin");

describe("the agent pictures' update", () => {
  it.each([
    { answer: { body: { success: true } }, done: true },
    { answer: { status: 403, body: { success: false } }, done: false },
  ])("is sent with the signed-in token and reports $done", async ({ answer, done }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    harness.service.answer("POST /chat/admin/updateChatAssistantsAvatar", answer);
    expect(await updateAgentAvatars()).toBe(done);
    expect(harness.service.requests.map((r) => [r.path, r.headers["x-access-token"]])).toEqual([["/chat/admin/updateChatAssistantsAvatar", "tok-admin"]]);
  });
});
