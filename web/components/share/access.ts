import type { ShareAccess } from "@/clients/share";
import { CHAT_BASE_URL } from "@/lib/build-settings";
import { currentToken } from "@/stores/access";

/** The chat service and the signed-in user's token (empty when signed out), read at call time. */
export function shareAccess(): ShareAccess {
  return { baseUrl: CHAT_BASE_URL, token: currentToken() };
}
