// The build settings, read once here and nowhere else. Next inlines each
// `process.env.QUORVEL_…` below into the client bundle at build time (see `env` in
// next.config.ts), so these must stay literal property reads.

export interface BuildSettings {
  /** The chat service: every chat, account and data path is appended to it. No trailing slash. */
  chatBaseUrl: string;
  /** The object store's origin: "/" and an object path are appended to it. No trailing slash. */
  objectStoreUrl: string;
  /** The inpainting service. No trailing slash. */
  inpaintBaseUrl: string;
  /** The speech service's WebSocket gateway. */
  speechGatewayUrl: string;
  speechAppKey: string;
  /** The product website: share links, the share text and the picture export name it. No trailing slash. */
  siteUrl: string;
  /** The relay in front of a user's own model endpoint; empty when there is none. */
  relayUrl: string;
  /** The operator's website registration number and the lookup site it links to. */
  icpNumber: string;
  icpUrl: string;
  ttsToken: string;
}

/** The environment variables, in the order of `BuildSettings`. */
export const BUILD_SETTING_NAMES = [
  "QUORVEL_CHAT_BASE_URL",
  "QUORVEL_OBJECT_STORE_URL",
  "QUORVEL_INPAINT_BASE_URL",
  "QUORVEL_SPEECH_GATEWAY_URL",
  "QUORVEL_SPEECH_APPKEY",
  "QUORVEL_SITE_URL",
  "QUORVEL_RELAY_URL",
  "QUORVEL_ICP_NUMBER",
  "QUORVEL_ICP_URL",
  "QUORVEL_TTS_TOKEN",
] as const;

export type BuildSettingName = (typeof BUILD_SETTING_NAMES)[number];
export type BuildEnvironment = Partial<Record<BuildSettingName, string | undefined>>;

/** The defaults point at the local services, so a plain build works on a fresh machine. */
export const DEFAULT_CHAT_BASE_URL = "http://127.0.0.1:8170/quorvel";
export const DEFAULT_OBJECT_STORE_URL = "http://127.0.0.1:8171";
export const DEFAULT_INPAINT_BASE_URL = "http://127.0.0.1:8173";
export const DEFAULT_SPEECH_GATEWAY_URL = "ws://127.0.0.1:8174/ws/v1";
/** The local UI server: a share link opened in the system browser shows the local services' share. */
export const DEFAULT_SITE_URL = "http://127.0.0.1:8172";

/** Settings from an environment; an unset or blank variable takes its default. */
export function readBuildSettings(env: BuildEnvironment): BuildSettings {
  const text = (name: BuildSettingName, fallback = "") => env[name]?.trim() || fallback;
  const baseUrl = (name: BuildSettingName, fallback: string) => text(name, fallback).replace(/\/+$/, "");
  return {
    chatBaseUrl: baseUrl("QUORVEL_CHAT_BASE_URL", DEFAULT_CHAT_BASE_URL),
    objectStoreUrl: baseUrl("QUORVEL_OBJECT_STORE_URL", DEFAULT_OBJECT_STORE_URL),
    inpaintBaseUrl: baseUrl("QUORVEL_INPAINT_BASE_URL", DEFAULT_INPAINT_BASE_URL),
    speechGatewayUrl: text("QUORVEL_SPEECH_GATEWAY_URL", DEFAULT_SPEECH_GATEWAY_URL),
    speechAppKey: text("QUORVEL_SPEECH_APPKEY"),
    siteUrl: baseUrl("QUORVEL_SITE_URL", DEFAULT_SITE_URL),
    relayUrl: baseUrl("QUORVEL_RELAY_URL", ""),
    icpNumber: text("QUORVEL_ICP_NUMBER"),
    icpUrl: text("QUORVEL_ICP_URL"),
    ttsToken: text("QUORVEL_TTS_TOKEN"),
  };
}

export const buildSettings: BuildSettings = readBuildSettings({
  QUORVEL_CHAT_BASE_URL: process.env.QUORVEL_CHAT_BASE_URL,
  QUORVEL_OBJECT_STORE_URL: process.env.QUORVEL_OBJECT_STORE_URL,
  QUORVEL_INPAINT_BASE_URL: process.env.QUORVEL_INPAINT_BASE_URL,
  QUORVEL_SPEECH_GATEWAY_URL: process.env.QUORVEL_SPEECH_GATEWAY_URL,
  QUORVEL_SPEECH_APPKEY: process.env.QUORVEL_SPEECH_APPKEY,
  QUORVEL_SITE_URL: process.env.QUORVEL_SITE_URL,
  QUORVEL_RELAY_URL: process.env.QUORVEL_RELAY_URL,
  QUORVEL_ICP_NUMBER: process.env.QUORVEL_ICP_NUMBER,
  QUORVEL_ICP_URL: process.env.QUORVEL_ICP_URL,
  QUORVEL_TTS_TOKEN: process.env.QUORVEL_TTS_TOKEN,
});

export const CHAT_BASE_URL = buildSettings.chatBaseUrl;
export const OBJECT_STORE_URL = buildSettings.objectStoreUrl;
export const INPAINT_BASE_URL = buildSettings.inpaintBaseUrl;
