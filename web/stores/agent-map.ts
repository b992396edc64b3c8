import type { Agent } from "@/lib/records";
import { createPersistStore } from "./persist";
import { migrateByCopy, StoreKey, StoreVersion } from "./keys";

// Agents live on the chat service and in the catalog; this map is only kept so that the
// key stays in the form other builds expect. Nothing reads or changes it after start.
export const useAgentMapStore = createPersistStore({ masks: {} as Record<string, Agent> }, () => ({}), {
  name: StoreKey.Mask,
  version: StoreVersion[StoreKey.Mask],
  migrate: migrateByCopy,
});
