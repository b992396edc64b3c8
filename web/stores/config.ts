import { createPersistStore, deepClone } from "./persist";
import { migrateUnchanged, StoreKey, StoreVersion } from "./keys";
import { getClientConfig } from "@/lib/client-config";

export type SubmitKey = "Enter" | "Ctrl + Enter" | "Shift + Enter" | "Alt + Enter" | "Meta + Enter";
export const SUBMIT_KEYS: readonly SubmitKey[] = ["Enter", "Ctrl + Enter", "Shift + Enter", "Alt + Enter", "Meta + Enter"];

export type ThemeMode = "auto" | "dark" | "light";
export const THEME_MODES: readonly ThemeMode[] = ["auto", "dark", "light"];

/** Which model client and service answer a request. */
export interface ModelProvider {
  id: string;
  providerName: string;
  providerType: string;
}

/** The model settings of a request: global in `AppConfig`, one copy per agent and session. */
export interface ModelConfig {
  model: string;
  temperature: number;
  top_p: number;
  max_tokens: number;
  presence_penalty: number;
  frequency_penalty: number;
  sendMemory: boolean;
  stream: boolean;
  historyMessageCount: number;
  compressMessageLengthThreshold: number;
  enableInjectSystemPrompts: boolean;
  /** The newest user message replaces "{{input}}". */
  template: string;
  provider: ModelProvider;
}

export interface ModelChoice {
  name: string;
  available: boolean;
  provider: ModelProvider;
}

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

export const DEFAULT_INPUT_TEMPLATE = "{{input}}";

export const DEFAULT_PROVIDER: ModelProvider = {
  id: "LangChain",
  providerName: "阿里云",
  providerType: "LangChain",
};

export const DEFAULT_MODEL_NAMES = ["qwen-turbo", "qwen-plus", "qwen-max"] as const;

export function makeDefaultModelConfig(): ModelConfig {
  return {
    model: "qwen-turbo",
    temperature: 1,
    top_p: 1,
    max_tokens: 2000,
    presence_penalty: 0,
    frequency_penalty: 0,
    sendMemory: true,
    stream: true,
    historyMessageCount: 4,
    compressMessageLengthThreshold: 1000,
    enableInjectSystemPrompts: true,
    template: DEFAULT_INPUT_TEMPLATE,
    provider: { ...DEFAULT_PROVIDER },
  };
}

/** The settings of a first start. */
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
