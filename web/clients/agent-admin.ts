// Agent administration on the chat service. The service decides who may use it.
export const UPDATE_AVATARS_PATH = "/chat/admin/updateChatAssistantsAvatar";

/** Asks the service to restore missing agent pictures; resolves to whether it answered with a success status. */
export async function requestAvatarUpdate(baseUrl: string, token: string): Promise<boolean> {
  const response = await fetch(`${baseUrl}${UPDATE_AVATARS_PATH}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Access-Token": token },
  });
  await response.body?.cancel();
  return response.ok;
}
