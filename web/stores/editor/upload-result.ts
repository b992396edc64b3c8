// A saved result also goes into the object store of the signed-in account.
import { upload } from "@/clients/upload";
import { CHAT_BASE_URL } from "@/lib/build-settings";
import { Route } from "@/lib/navigation";
import { currentToken } from "../access";

export function uploadResult(file: File): Promise<string | undefined> {
  return upload(file, "upload", {
    baseUrl: CHAT_BASE_URL,
    token: currentToken(),
    onUnauthorized: () => window.location.assign(Route.Login),
  });
}
