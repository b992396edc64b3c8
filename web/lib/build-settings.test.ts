import { describe, expect, it } from "vitest";
import { readBuildSettings } from "./build-settings";

describe("build settings", () => {
  it("point at the local services when nothing is set", () => {
    expect(readBuildSettings({})).toEqual({
      chatBaseUrl: "http://127.0.0.1:8170/quorvel",
      objectStoreUrl: "http://127.0.0.1:8171",
      inpaintBaseUrl: "http://127.0.0.1:8173",
      speechGatewayUrl: "ws://127.0.0.1:8174/ws/v1",
      speechAppKey: "",
      siteUrl: "http://127.0.0.1:8172",
      relayUrl: "",
      icpNumber: "",
      icpUrl: "",
      ttsToken: "",
    });
  });

  it.each([
    ["QUORVEL_CHAT_BASE_URL", "https://chat.example.com/api/", "chatBaseUrl", "https://chat.example.com/api"],
    ["QUORVEL_OBJECT_STORE_URL", "https://oss.example.com//", "objectStoreUrl", "https://oss.example.com"],
    ["QUORVEL_INPAINT_BASE_URL", " https://paint.example.com ", "inpaintBaseUrl", "https://paint.example.com"],
    ["QUORVEL_CHAT_BASE_URL", "   ", "chatBaseUrl", "http://127.0.0.1:8170/quorvel"],
    ["QUORVEL_RELAY_URL", "https://relay.example.com/", "relayUrl", "https://relay.example.com"],
    ["QUORVEL_ICP_NUMBER", "ICP 12345", "icpNumber", "ICP 12345"],
    ["QUORVEL_SITE_URL", "https://quorvel.example/", "siteUrl", "https://quorvel.example"],
  ] as const)("%s=%j gives %s %j", (name, value, field, expected) => {
    expect(readBuildSettings({ [name]: value })[field]).toBe(expected);
  });
});
