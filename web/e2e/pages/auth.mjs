// Page object of the login and register pages ("/auth/login", "/auth/register"), and the
// chat sessions a page holds, read from its stored chat state.
import { stored } from "./shell.mjs";

export function authForm(page, kind) {
  return page.getByTestId(kind);
}

/** Fills the form of "login" or "register" and presses its primary button. */
export async function submitCredentials(page, kind, { username, password }) {
  const form = authForm(page, kind);
  await form.waitFor();
  if (username !== undefined) await form.getByPlaceholder("用户名").fill(username);
  await form.getByPlaceholder("密码").fill(password);
  await form.getByRole("button", { name: kind === "login" ? "登录" : "注册", exact: true }).first().click();
}

/** The sessions of the page's chat store ("chat-store"). */
export async function storedSessions(page) {
  return (await stored(page, "chat-store"))?.state?.sessions ?? [];
}

/** The texts of one session's messages as the message database holds them, in order. */
export async function storedMessageTexts(page, sessionId) {
  return page.evaluate(async (id) => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open("quorvel");
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    try {
      if (!db.objectStoreNames.contains("messages")) return [];
      const rows = await new Promise((resolve, reject) => {
        const read = db.transaction("messages").objectStore("messages").index("by-session").getAll(IDBKeyRange.only(id));
        read.onsuccess = () => resolve(read.result);
        read.onerror = () => reject(read.error);
      });
      return rows.sort((a, b) => a.order - b.order).map((row) => row.message.content);
    } finally {
      db.close();
    }
  }, sessionId);
}

/** Waits until the page's stored token passes `check`; the access state then. */
export async function waitForToken(page, check, description) {
  const deadline = Date.now() + 15_000;
  let last;
  while (Date.now() < deadline) {
    last = (await stored(page, "access-control"))?.state;
    if (last && check(last.token ?? "")) return last;
    await page.waitForTimeout(50);
  }
  throw new Error(`the token never became ${description}; last: ${JSON.stringify(last)}`);
}

/** Puts sessions, each with one question, on the chat service for a signed-in user. */
export async function saveSessionsOnService(urls, token, topics) {
  const post = async (path, body) => {
    const response = await fetch(`${urls.chat}/api/chat/data${path}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Access-Token": token },
      body: JSON.stringify(body),
    });
    const answer = await response.json();
    if (answer.success !== true) throw new Error(`${path} refused: ${JSON.stringify(answer)}`);
  };
  for (const topic of topics) {
    const id = `e2e-${topic}-${Date.now()}`;
    await post("/saveChatSession", { id, topic, memoryPrompt: "", messages: [], lastUpdate: Date.now(), lastSummarizeIndex: 0, stat: { tokenCount: 0, wordCount: 0, charCount: 0 }, mask: {} });
    await post("/saveChatMessage", { id: `${id}-q`, date: new Date().toLocaleString(), role: "user", content: `question about ${topic}`, sessionId: id });
    // The service lists sessions newest first; keep their times apart.
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
