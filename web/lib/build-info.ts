import { execFileSync } from "node:child_process";
import type { ClientConfig } from "./client-config";

function lastCommit(): { date: string; hash: string } | null {
  try {
    const out = execFileSync("git", ["log", "-1", "--format=%ct %H"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
    const [seconds, hash] = out.trim().split(" ");
    if (!seconds || !hash) return null;
    return { date: String(Number(seconds) * 1000), hash };
  } catch {
    return null;
  }
}

/**
 * The build information written into every exported page (only ever run while
 * exporting). The export is what the desktop host embeds, so it declares itself
 * the app build; every host feature still checks that the bridge is there.
 */
export function makeBuildInfo(): Required<ClientConfig> {
  const commit = lastCommit();
  return {
    version: "v1.0.0",
    commitDate: commit?.date ?? String(Date.now()),
    commitHash: commit?.hash ?? "unknown",
    buildMode: "export",
    isApp: true,
  };
}
