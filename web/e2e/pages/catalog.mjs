// Page object of the agent catalog: the list view ("/", "/agent", "/agent/<category>") and
// the detail pages, with the agents of the build's snapshot to compare against.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { stored, waitForLayout } from "./shell.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const SNAPSHOT = JSON.parse(fs.readFileSync(path.join(here, "../../data/agents.json"), "utf8"));

export const agentsOf = (category) => SNAPSHOT.filter((agent) => agent.category === category);
export const agentNamed = (name) => SNAPSHOT.find((agent) => agent.name === name);

export async function openCatalog(newPage, route, options = {}) {
  const page = await newPage({ ...options, path: route });
  await waitForLayout(page);
  await page.getByTestId("agent-list").waitFor();
  return page;
}

export function searchBox(page) {
  return page.getByPlaceholder("搜索智能助理");
}

export function tabBar(page) {
  return page.getByRole("tablist", { name: "assitant tabs" });
}

export function cards(page) {
  return page.getByTestId("agent-card");
}

export function card(page, name) {
  return cards(page).filter({ has: page.getByTestId("agent-name").getByText(name, { exact: true }) });
}

export async function cardNames(page) {
  return (await page.getByTestId("agent-name").allInnerTexts()).map((name) => name.trim());
}

/** Types a query and waits until the grid shows what it found (the query settles after 300 ms). */
export async function searchFor(page, query, firstName) {
  await searchBox(page).fill(query);
  await page.getByTestId("agent-name").first().getByText(firstName, { exact: true }).waitFor();
}

/** The chat store and the global model settings as stored after starting a chat. */
export async function chatState(page) {
  const chat = (await stored(page, "chat-store")).state;
  const config = (await stored(page, "app-config")).state;
  return { sessions: chat.sessions, current: chat.currentSessionIndex, modelConfig: config.modelConfig };
}

/** Local storage holding global model settings that no agent of the snapshot carries. */
export function customModelSettings() {
  const modelConfig = {
    model: "qwen-max",
    temperature: 0.3,
    top_p: 0.9,
    max_tokens: 1234,
    presence_penalty: 0.5,
    frequency_penalty: 0.25,
    sendMemory: false,
    stream: true,
    historyMessageCount: 7,
    compressMessageLengthThreshold: 900,
    enableInjectSystemPrompts: false,
    template: "{{input}}",
    provider: { id: "LangChain", providerName: "阿里云", providerType: "LangChain" },
  };
  return { modelConfig, storage: { "app-config": JSON.stringify({ state: { modelConfig }, version: 3.8 }) } };
}
