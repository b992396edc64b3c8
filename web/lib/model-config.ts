// The model settings of a request and the settings types the screens and clients share.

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
