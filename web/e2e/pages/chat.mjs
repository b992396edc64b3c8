// Page object of the chat screen ("/chat"): the session sidebar, the message list and
// the input panel, located by test id, role and text.

export const CHAT_ROUTE = "/chat";

/** Stored state of the chat store holding these sessions, the first current. */
export function chatStoreStorage(sessions, currentSessionIndex = 0) {
  return { "chat-store": JSON.stringify({ state: { sessions, currentSessionIndex }, version: 3.1 }) };
}

/** Stored settings with these fields changed. */
export function configStorage(fields) {
  return { "app-config": JSON.stringify({ state: fields, version: 3.8 }) };
}

let counter = 0;
/** A session record as the store keeps it. */
export function makeSession({ topic = "测试对话", messages = [], id } = {}) {
  counter += 1;
  return {
    id: id ?? `session-${Date.now()}-${counter}`,
    topic,
    memoryPrompt: "",
    messages,
    stat: { tokenCount: 0, wordCount: 0, charCount: 0 },
    lastUpdate: Date.now(),
    lastSummarizeIndex: 0,
    mask: { id: `agent-${counter}`, avatar: "gpt-bot", name: "助理", context: [], lang: "cn", builtin: false, createdAt: Date.now(), syncGlobalConfig: true },
  };
}

/** `count` alternating user and assistant messages numbered from 1. */
export function makeMessages(count) {
  return Array.from({ length: count }, (_, i) => ({
    id: `m${i + 1}`,
    date: new Date().toLocaleString(),
    role: i % 2 === 0 ? "user" : "assistant",
    content: `message ${i + 1}`,
  }));
}

export async function openChat(newPage, options = {}) {
  const page = await newPage({ width: 1280, height: 800, ...options, path: CHAT_ROUTE });
  await page.getByTestId("chat-view").waitFor();
  return page;
}

export const input = (page) => page.getByTestId("chat-input");

/**
 * Types "/" and returns the hint options. The prompt library may still be loading when the page
 * opens, so "/" is typed again until hints answer.
 */
export async function openPromptHints(page) {
  const hints = page.getByTestId("chat-hints").getByRole("option");
  for (let attempt = 0; attempt < 20 && (await hints.count()) === 0; attempt++) {
    await input(page).fill("");
    await input(page).fill("/");
    await page.waitForTimeout(500);
  }
  return hints;
}
export const messages = (page) => page.getByTestId("chat-message");
export const list = (page) => page.getByTestId("message-list");
export const sessionItems = (page) => page.getByTestId("chat-item");

/** Types a text into the box and sends it with Enter. */
export async function send(page, text) {
  await input(page).fill(text);
  await input(page).press("Enter");
}

/** Waits until no reply is streaming and returns the last message's body text. */
export async function waitForReply(page, timeout = 20_000) {
  await page.waitForFunction(
    () => {
      const items = document.querySelectorAll('[data-testid="chat-message"]');
      const last = items[items.length - 1];
      return last && last.dataset.role === "assistant" && !last.dataset.streaming && !last.dataset.preview;
    },
    null,
    { timeout },
  );
  return messages(page).last().getByTestId("message-body").innerText();
}

/** The stored chat store, parsed. */
export async function storedChat(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem("chat-store") ?? "null")?.state);
}

/** The rendered text of the message at `index` (negative counts from the end), once its renderer has drawn it. */
export async function messageText(page, index) {
  const item = index < 0 ? messages(page).nth(index) : messages(page).nth(index);
  const body = item.getByTestId("message-body");
  await body.locator("p, h1, h2, h3, li, pre, table").first().waitFor();
  return body.innerText();
}

/** Waits for an element inside the last message (math, a table, a code block). */
export async function lastMessageHas(page, selector) {
  await messages(page).last().getByTestId("message-body").locator(selector).first().waitFor();
}

export const LONG = { timeout: 120_000 };

/**
 * Writes rows into the message database as the app stores them (creating it in its first
 * form when needed; the app then upgrades it). Messages alternate user and assistant, numbered
 * from 1; the assistant's carry `replyBody`.
 */
export async function seedMessageDb(page, sessionId, count, body, replyBody = body) {
  await page.evaluate(
    async ({ sessionId, count, body, replyBody }) => {
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open("quorvel");
        open.onupgradeneeded = () => {
          open.result.createObjectStore("messages", { keyPath: ["sessionId", "id"] }).createIndex("by-session", "sessionId");
          open.result.createObjectStore("meta");
        };
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      const tx = db.transaction("messages", "readwrite");
      const date = new Date().toLocaleString();
      for (let i = 0; i < count; i++) {
        const message = { id: `big-${i + 1}`, date, role: i % 2 === 0 ? "user" : "assistant", content: `${i + 1} ${i % 2 === 0 ? body : replyBody}` };
        tx.objectStore("messages").put({ sessionId, id: message.id, order: i, message });
      }
      await new Promise((resolve, reject) => {
        tx.oncomplete = resolve;
        tx.onerror = () => reject(tx.error);
      });
      db.close();
    },
    { sessionId, count, body, replyBody },
  );
}
