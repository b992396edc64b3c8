import { buildSettings } from "@/lib/build-settings";
import { createPersistStore } from "./persist";
import { migrateUnchanged, StoreKey, StoreVersion } from "./keys";

export type OwnServiceProvider = "OpenAI" | "Azure" | "Google";

/** The header that carries the signed-in user's identity to the chat service. */
export const ACCESS_TOKEN_HEADER = "X-Access-Token";

export interface AuthHeader {
  "Content-Type": "application/json";
  [ACCESS_TOKEN_HEADER]: string;
  [name: string]: string;
}

export interface AccessControl {
  /** For a relay that demands one; the chat clients send it prefixed with "nk-". */
  accessCode: string;
  useCustomConfig: boolean;
  provider: OwnServiceProvider;
  openaiUrl: string;
  openaiApiKey: string;
  needCode: boolean;
  hideUserApiKey: boolean;
  hideBalanceQuery: boolean;
  disableGPT4: boolean;
  disableFastLink: boolean;
  customModels: string;
  /** The name last used to sign in; kept after signing out. */
  username: string;
  /** Empty exactly when signed out. */
  token: string;
}

// The exported build has no server of its own, so a user's own endpoint goes through
// the relay.
export const DEFAULT_OPENAI_URL = `${buildSettings.relayUrl}/api/proxy/openai`;

export function makeDefaultAccessControl(): AccessControl {
  return {
    accessCode: "",
    useCustomConfig: false,
    provider: "OpenAI",
    openaiUrl: DEFAULT_OPENAI_URL,
    openaiApiKey: "",
    needCode: true,
    hideUserApiKey: false,
    hideBalanceQuery: false,
    disableGPT4: false,
    disableFastLink: false,
    customModels: "",
    username: "",
    token: "",
  };
}

/** The access and account state ("access-control"). */
export const useAccessStore = createPersistStore(
  makeDefaultAccessControl(),
  (_set, get) => ({
    enabledAccessControl(): boolean {
      return get().needCode;
    },
    /** Headers of every chat-service call made for the signed-in user (an empty token when signed out). */
    authHeader(): AuthHeader {
      return { "Content-Type": "application/json", [ACCESS_TOKEN_HEADER]: get().token ?? "" };
    },
  }),
  {
    name: StoreKey.Access,
    version: StoreVersion[StoreKey.Access],
    migrate: migrateUnchanged,
  },
);

/** The current token; empty when signed out. */
export function currentToken(): string {
  const token: unknown = useAccessStore.getState().token;
  return typeof token === "string" ? token : "";
}
