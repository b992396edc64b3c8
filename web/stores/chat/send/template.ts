import { defaultModelList } from "@/clients/chat/constants";
import { getLang } from "@/locales";
import { DEFAULT_INPUT_TEMPLATE, type ModelConfig } from "@/lib/model-config";

/** Put in front of requests to "gpt-" models when injected system prompts are on. */
export const systemPromptTemplate = `
You are ChatGPT, a large language model trained by {{ServiceProvider}}.
Knowledge cutoff: {{cutoff}}
Current model: {{model}}
Current time: {{time}}
Latex inline: \\(x^2\\) 
Latex block: $$e=mc^2$$
`;

export const knowledgeCutoffTable: Readonly<Record<string, string>> = {
  default: "2021-09",
  "gpt-4-turbo": "2023-12",
  "gpt-4-turbo-2024-04-09": "2023-12",
};

const INPUT_PLACEHOLDER = "{{input}}";

/**
 * The user's text put into the model's input template. The variables are filled in a fixed
 * order with `input` last, and always literally, so placeholders and "$" signs the user typed
 * are sent exactly as typed.
 */
export function fillInputTemplate(text: string, config: Pick<ModelConfig, "model"> & Partial<Pick<ModelConfig, "template">>): string {
  const model = config.model;
  const variables: [string, string][] = [
    ["ServiceProvider", defaultModelList.find((entry) => entry.name === model)?.provider.providerName ?? "OpenAI"],
    ["cutoff", knowledgeCutoffTable[model] ?? knowledgeCutoffTable.default],
    ["model", model],
    ["time", new Date().toString()],
    ["lang", getLang()],
    ["input", text],
  ];

  let output = config.template ?? DEFAULT_INPUT_TEMPLATE;
  // A text that already carries the template (a resend, a pasted prompt) is not wrapped twice.
  if (text.startsWith(output)) output = "";
  if (!output.includes(INPUT_PLACEHOLDER)) output += "\n" + INPUT_PLACEHOLDER;
  for (const [name, value] of variables) {
    output = output.replaceAll(`{{${name}}}`, () => value);
  }
  return output;
}
