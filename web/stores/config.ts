import { createPersistStore, deepClone } from "./persist";
import { migrateUnchanged, StoreKey, StoreVersion } from "./keys";
import { getClientConfig } from "@/lib/client-config";

export * from "@/lib/model-config";
import { makeDefaultModelConfig, type ModelChoice, type ModelConfig, type SubmitKey, type ThemeMode, DEFAULT_MODEL_NAMES, DEFAULT_PROVIDER } from "@/lib/model-config";

export interface AppConfig {
  lastUpdate: number;
  submitKey: SubmitKey;
  /** An emoji as its hexadecimal code point. */
  avatar: string;
  fontSize: number;
  theme: ThemeMode;
  tightBorder: boolean;
  /** Sidebar and content panel widths, in percent. */
  defaultLayout: [number, number];
  sendPreviewBubble: boolean;
  enableAutoGenerateTitle: boolean;
  sidebarWidth: number;
  disablePromptHint: boolean;
  dontShowMaskSplashScreen: boolean;
  hideBuiltinMasks: boolean;
  /** Extra model names separated by commas. */
  customModels: string;
  models: ModelChoice[];
  modelConfig: ModelConfig;
}

export function makeDefaultAppConfig(): AppConfig {
  return {
    lastUpdate: Date.now(),
    submitKey: "Enter",
    avatar: "1f603",
    fontSize: 14,
    theme: "auto",
    // Inside the desktop window the chat fills it; a browser tab keeps a margin.
    tightBorder: getClientConfig().isApp === true,
    defaultLayout: [15, 85],
    sendPreviewBubble: true,
    enableAutoGenerateTitle: true,
    sidebarWidth: 300,
    disablePromptHint: false,
    dontShowMaskSplashScreen: false,
    hideBuiltinMasks: false,
    customModels: "",
    models: DEFAULT_MODEL_NAMES.map((name) => ({ name, available: true, provider: { ...DEFAULT_PROVIDER } })),
    modelConfig: makeDefaultModelConfig(),
  };
}

/** The application settings ("app-config"); change them with `update(fn)`. */
export const useAppConfig = createPersistStore(makeDefaultAppConfig(), () => ({}), {
  name: StoreKey.Config,
  version: StoreVersion[StoreKey.Config],
  migrate: migrateUnchanged,
});

/** A copy of the global model settings that shares nothing with the store. */
export function copyGlobalModelConfig(): ModelConfig {
  return deepClone(useAppConfig.getState().modelConfig);
}
