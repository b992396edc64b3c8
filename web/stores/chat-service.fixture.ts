// The chat service fixture for store and screen tests: the data client reads the token from
// the access store, as the app's does, so signing in and out there is what the code sees.
import { setUpChatService as setUpService, type ChatServiceHarness } from "@/clients/chat-service.fixture";
import { useAccessStore } from "./access";

export { ChatServiceFixture, type Answer, type ChatServiceHarness } from "@/clients/chat-service.fixture";

/** Signs the access store in with `token` ("" signs out). */
export function setToken(token: string) {
  useAccessStore.getState().update((s) => void (s.token = token));
}

/** `setUpChatService` of the clients' fixture, with the token kept in the access store. */
export function setUpChatService(token = "tok"): ChatServiceHarness {
  return setUpService(token, { read: () => useAccessStore.getState().token, write: setToken });
}
