// The painting screen's store and client, made once when the screen's state is first used.
import { useStore } from "zustand";
import { queryClient } from "@/clients/query-client";
import { createPaintingPlugin, type PaintingPlugin } from "@/clients/painting/plugin";
import { CHAT_BASE_URL, OBJECT_STORE_URL } from "@/lib/build-settings";
import { readBlob } from "@/clients/resource";
import { cropTopLeft, prepareInitialImage } from "@/lib/painting/canvas";
import { createRequestLimiter } from "@/lib/painting/limiter";
import { uuidV4 } from "@/lib/painting/uuid";
import { createPaintingStore, type PaintingActions, type PaintingState, type PaintingStore } from "./generation";
import { useNotices } from "./notices";
import { readHistoryPageCached } from "./queries";

let plugin: PaintingPlugin | undefined;
let store: PaintingStore | undefined;

export function getPaintingPlugin(): PaintingPlugin {
  plugin ??= createPaintingPlugin({
    chatBaseUrl: CHAT_BASE_URL,
    objectStoreUrl: OBJECT_STORE_URL,
    storage: window.localStorage,
  });
  return plugin;
}

export function getPaintingStore(): PaintingStore {
  store ??= createPaintingStore({
    plugin: getPaintingPlugin(),
    readHistoryPage: readHistoryPageCached(queryClient, getPaintingPlugin()),
    limit: createRequestLimiter(500),
    prepareInitialImage: (src, target) => prepareInitialImage(src, target, readBlob),
    cropTopLeft,
    objectUrl: (blob) => URL.createObjectURL(blob),
    notify: (text) => useNotices.getState().push(text),
    uuid: uuidV4,
    now: Date.now,
  });
  return store;
}

export function usePainting<T>(selector: (state: PaintingState & PaintingActions) => T): T {
  return useStore(getPaintingStore(), selector);
}
