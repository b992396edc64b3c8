// Agent administration: the requests of "/admin/agent", with the signed-in token read at call
// time and failures logged here (the page has nothing more to show for them).
import { requestAvatarUpdate } from "@/clients/agent-admin";
import { CHAT_BASE_URL } from "@/lib/build-settings";
import { currentToken } from "./access";

/** Restores the published agents' missing pictures; false when the service refused or could not be reached. */
export async function updateAgentAvatars(): Promise<boolean> {
  try {
    const done = await requestAvatarUpdate(CHAT_BASE_URL, currentToken());
    if (!done) console.warn("[Admin] avatar update refused");
    return done;
  } catch (error) {
    console.warn("[Admin] avatar update failed:", error);
    return false;
  }
}
