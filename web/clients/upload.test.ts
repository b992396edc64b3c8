// The object-store upload against the real local services: signature, PUT, and the refusals
// a caller must tell apart (not signed in, not allowed, too large).
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { noteMissingBinary, startLocalServices, type LocalServices } from "./chat/local-services.fixture";
import { CHEAP_PASSWORDS, signUp, storedObjectUrl } from "./local-account.fixture";
import { upload, type UploadOptions } from "./upload";

const MAX_OBJECT_BYTES = 64 * 1024;
const missing = noteMissingBinary();
let services: LocalServices;
let alice: string;
let bob: string;

beforeAll(async () => {
  if (missing) return;
  services = await startLocalServices({ QUORVEL_MAX_OBJECT_BYTES: String(MAX_OBJECT_BYTES), ...CHEAP_PASSWORDS });
  [alice, bob] = await Promise.all([signUp(services.chatBaseUrl, "alice"), signUp(services.chatBaseUrl, "bob")]);
}, 60_000);
afterAll(() => services?.stop());
beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  return () => vi.restoreAllMocks();
});

function options(token: string, extra: Partial<UploadOptions> = {}): UploadOptions {
  return { baseUrl: services.chatBaseUrl, token, ...extra };
}

async function readBack(token: string, path: string) {
  const response = await fetch(await storedObjectUrl(services.chatBaseUrl, token, path));
  return { status: response.status, type: response.headers.get("content-type"), text: await response.text() };
}

describe.skipIf(missing)("upload", () => {
  it("stores the bytes under folder/name and returns that path", async () => {
    const file = new File(["# Notes\n\nFirst line."], "notes.final.md", { type: "text/markdown" });
    expect(await upload(file, undefined, options(alice))).toBe("upload/notes.final.md");
    expect(await readBack(alice, "upload/notes.final.md")).toMatchObject({ status: 200, text: "# Notes\n\nFirst line." });
  });

  it("keeps two accounts' files of the same name apart", async () => {
    await upload(new File(["alice's report"], "report.txt", { type: "text/plain" }), "upload", options(alice));
    await upload(new File(["bob's report"], "report.txt", { type: "text/plain" }), "upload", options(bob));
    expect((await readBack(alice, "upload/report.txt")).text).toBe("alice's report");
    expect((await readBack(bob, "upload/report.txt")).text).toBe("bob's report");
  });

  it.each([
    ["a token the service does not know", "no.such-token", "upload", 401],
    ["a folder uploads may not write", "alice", "avatars", 403],
    ["a file over the size limit", "alice", "upload", 413],
  ])("returns nothing for %s and says why", async (_case, who, folder, status) => {
    const onUnauthorized = vi.fn();
    const onRefused = vi.fn();
    const token = who === "alice" ? alice : who;
    const size = status === 413 ? MAX_OBJECT_BYTES + 1 : 10;
    const file = new File([new Uint8Array(size)], `refused-${status}.bin`);
    expect(await upload(file, folder, options(token, { onUnauthorized, onRefused }))).toBeUndefined();
    if (status === 401) {
      expect(onUnauthorized).toHaveBeenCalledOnce();
      expect(onRefused).not.toHaveBeenCalled();
    } else {
      expect(onUnauthorized).not.toHaveBeenCalled();
      expect(onRefused).toHaveBeenCalledWith(status, expect.any(String));
    }
    if (status === 413) expect((await readBack(alice, `upload/${file.name}`)).status).toBe(404);
  });

  it("rejects when the service cannot be reached", async () => {
    const file = new File(["x"], "a.txt");
    await expect(upload(file, "upload", { baseUrl: "http://127.0.0.1:9", token: alice })).rejects.toThrow();
  });
});
