// Importing this module restores every store a page needs and writes each back, so
// that the first render already sees the user's settings, sessions and token. The app
// frame imports it once; the prompt library comes with the chat screen instead.
import { useAccessStore } from "./access";
import { useAgentMapStore } from "./agent-map";
import { useChatStore } from "./chat";
import { useAppConfig } from "./config";
import { useVersionRecordStore } from "./version-record";

export const START_STORES = [useAppConfig, useAccessStore, useChatStore, useAgentMapStore, useVersionRecordStore];
