import { createPersistStore } from "./persist";
import { StoreKey, StoreVersion } from "./keys";

export interface VersionRecord {
  versionType: "tag";
  lastUpdate: number;
  version: string;
  remoteVersion: string;
  used: number;
  subscription: number;
  lastUpdateUsage: number;
}

export function makeDefaultVersionRecord(): VersionRecord {
  return {
    versionType: "tag",
    lastUpdate: 0,
    version: "unknown",
    remoteVersion: "",
    used: 0,
    subscription: 0,
    lastUpdateUsage: 0,
  };
}

// Written at start and never read; without a migration a record of another version is
// discarded.
export const useVersionRecordStore = createPersistStore(makeDefaultVersionRecord(), () => ({}), {
  name: StoreKey.Update,
  version: StoreVersion[StoreKey.Update],
});
