// Conversations are never lost: a history far beyond local storage's quota, a clock a day
// ahead while signed out, the older stored form, a database that refuses writes, and
// messages that arrive from the service after the chat opened.
import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { storedMessageTexts } from "../pages/auth.mjs";
import {
  chatStoreStorage,
  list,
  LONG,
  makeMessages,
  makeSession,
  messages,
  messageText,
  openChat,
  seedMessageDb,
  send,
  sessionItems,
  storedChat,
  waitForReply,
} from "../pages/chat.mjs";

const DAY_MS = 86_400_000;
const windowStart = (page) => list(page).getAttribute("data-window-start");
const chatShows = (page, sessionId) => page.locator(`[data-testid="chat-view"][data-session-id="${sessionId}"]`).waitFor();

/** How many messages the database holds for the session, and how many of them have `length` or more characters. */
async function storedSizes(page, sessionId, length) {
  const texts = await storedMessageTexts(page, sessionId);
  return { count: texts.length, whole: texts.filter((text) => typeof text === "string" && text.length >= length).length, last: texts.at(-1) };
}

test("2,000 messages of 2,000 Chinese characters each survive a reload, and a new pair is kept with them", async ({ newPage }) => {
  const session = makeSession({ topic: "long history" });
  const page = await openChat(newPage, { storage: chatStoreStorage([session]) });
  // 4 M characters: beyond what local storage holds for the origin.
  const body = "长".repeat(2000);
  await seedMessageDb(page, session.id, 2000, body);
  await page.reload();
  await chatShows(page, session.id);
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-subtitle"]')?.textContent?.includes("2000"), null, { timeout: 30_000 });

  await send(page, "one more question");
  await waitForReply(page);
  await page.reload();
  await chatShows(page, session.id);
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-subtitle"]')?.textContent?.includes("2002"), null, { timeout: 30_000 });
  const sizes = await storedSizes(page, session.id, 2000);
  assert.equal(sizes.count, 2002);
  assert.equal(sizes.whole, 2000, "every long body is whole");
  assert.ok(String(sizes.last).length > 0, "the reply was stored");
  // The session list in local storage carries no bodies.
  const chatStore = await page.evaluate(() => localStorage.getItem("chat-store"));
  assert.ok(chatStore.length < 20_000, `"chat-store" holds ${chatStore.length} characters`);
  assert.deepEqual((await storedChat(page)).sessions[0].messages, []);
}, { timeout: 180_000 });

test("a session of 45 replies of 100,000 Chinese characters reopens at its newest reply", async ({ newPage }) => {
  const session = makeSession({ topic: "tall replies" });
  const page = await openChat(newPage, { storage: chatStoreStorage([session]) });
  await seedMessageDb(page, session.id, 90, "question", "长".repeat(100_000));
  await page.reload();
  await chatShows(page, session.id);
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-subtitle"]')?.textContent?.includes("90"), null, { timeout: 30_000 });
  // The newest reply is drawn and its end is what the list shows.
  await page.waitForFunction(
    () => {
      const list = document.querySelector('[data-testid="message-list"]');
      const last = [...document.querySelectorAll('[data-testid="chat-message"]')].at(-1);
      const body = last?.querySelector('[data-testid="message-body"] p');
      if (!list || !last || !body?.textContent?.startsWith("90 ")) return false;
      const bottom = last.getBoundingClientRect().bottom;
      const view = list.getBoundingClientRect();
      return bottom > view.top && bottom <= view.bottom + 1 && list.scrollHeight - list.scrollTop - list.clientHeight < 40;
    },
    null,
    { timeout: 30_000 },
  );
  // And it stays there once the page has settled.
  await page.waitForTimeout(1000);
  assert.ok(await list(page).evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight < 40), "the list left its end");
}, { timeout: 120_000 });

test("signed out with the clock 25 hours ahead, every session still shows all its messages", async ({ newPage }) => {
  const page = await openChat(newPage);
  await send(page, "first conversation");
  await waitForReply(page);
  await send(page, ":new");
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-item"]').length === 2);
  await send(page, "second conversation");
  await waitForReply(page);
  const sessions = (await storedChat(page)).sessions;
  const before = await Promise.all(sessions.map((s) => storedMessageTexts(page, s.id)));
  assert.deepEqual(before.map((texts) => texts.length), [2, 2]);

  // Every clock of the page runs a day and an hour ahead from the next load on.
  await page.context().addInitScript((offset) => {
    const RealDate = Date;
    class LaterDate extends RealDate {
      constructor(...args) {
        super(...(args.length > 0 ? args : [RealDate.now() + offset]));
      }
      static now() {
        return RealDate.now() + offset;
      }
    }
    globalThis.Date = LaterDate;
  }, DAY_MS + 3_600_000);
  await page.reload();
  await page.getByTestId("chat-view").waitFor();
  assert.ok((await page.evaluate(() => Date.now())) > Date.now() + DAY_MS, "the page's clock is ahead");

  for (const [index, session] of sessions.entries()) {
    await sessionItems(page).nth(index).click();
    await chatShows(page, session.id);
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-message"]').length >= 2);
  }
  // Back to the first once more, after everything the opening may have started has settled.
  await sessionItems(page).nth(0).click();
  await chatShows(page, sessions[0].id);
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-message"]').length >= 2);
  const after = await Promise.all(sessions.map((s) => storedMessageTexts(page, s.id)));
  assert.deepEqual(after, before);
  assert.deepEqual((await storedChat(page)).sessions.map((s) => s.id), sessions.map((s) => s.id));
}, LONG);

test("the older stored form moves into the message database with every message, and its copies go", async ({ newPage }) => {
  const first = makeSession({ topic: "first", messages: makeMessages(30) });
  const second = makeSession({ topic: "second", messages: makeMessages(4) });
  // The query cache document held a longer list of the second session than "chat-store".
  const cacheDocument = {
    buster: "",
    timestamp: Date.now(),
    clientState: {
      mutations: [],
      queries: [
        {
          queryKey: ["chat-messages", second.id],
          queryHash: JSON.stringify(["chat-messages", second.id]),
          state: { data: makeMessages(6), dataUpdatedAt: Date.now(), status: "success", fetchStatus: "idle" },
        },
      ],
    },
  };
  const page = await openChat(newPage, {
    storage: { ...chatStoreStorage([first, second]), REACT_QUERY_OFFLINE_CACHE: JSON.stringify(cacheDocument) },
  });
  const expected = (count) => makeMessages(count).map((m) => m.content);
  await page.waitForFunction(
    () => JSON.parse(localStorage.getItem("chat-store") ?? "{}")?.state?.sessions?.every((s) => s.messages.length === 0),
    null,
    { timeout: 30_000 },
  );
  assert.deepEqual(await storedMessageTexts(page, first.id), expected(30));
  assert.deepEqual(await storedMessageTexts(page, second.id), expected(6));
  const cache = await page.evaluate(() => localStorage.getItem("REACT_QUERY_OFFLINE_CACHE") ?? "");
  assert.ok(!cache.includes("message 6"), "the cache document keeps no message list");

  // And the chat shows them (after the greeting), newest at the end.
  await sessionItems(page).nth(1).click();
  await chatShows(page, second.id);
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-message"]').length === 7);
  assert.match(await messageText(page, -1), /message 6/);
}, LONG);

test("a database that refuses writes shows one notice, keeps the conversation, and saves it once writes work", async ({ newPage, baseUrl }) => {
  const page = await newPage({ width: 1280, height: 800 });
  // A switch the test turns: while on, every write transaction aborts as a full disk's would.
  await page.context().addInitScript(() => {
    window.__refuseWrites = false;
    // Every notice that appears is counted, however briefly it shows.
    window.__notices = [];
    new MutationObserver(() => {
      for (const status of document.querySelectorAll("[role=status]")) {
        if (status.dataset.counted) continue;
        status.dataset.counted = "1";
        window.__notices.push(status.textContent);
      }
    }).observe(document, { childList: true, subtree: true });
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      if (window.__refuseWrites) this.transaction.abort();
      return request;
    };
  });
  await page.goto(`${baseUrl}/chat`);
  await page.getByTestId("chat-view").waitFor();
  await page.evaluate(() => (window.__refuseWrites = true));

  await send(page, "please remember this");
  await waitForReply(page);
  await send(page, "and this too");
  await waitForReply(page);
  const notices = () => page.evaluate(() => window.__notices.filter((text) => text.includes("消息未能保存到本机")).length);
  await page.waitForFunction(() => window.__notices.length > 0);
  assert.equal(await messages(page).count(), 5, "the conversation stays on screen, after the greeting");
  const sessionId = (await storedChat(page)).sessions[0].id;
  assert.deepEqual(await storedMessageTexts(page, sessionId), []);

  await page.evaluate(() => (window.__refuseWrites = false));
  // Tried again a few seconds later, without another change.
  const deadline = Date.now() + 30_000;
  while ((await storedMessageTexts(page, sessionId)).length < 4 && Date.now() < deadline) await page.waitForTimeout(250);
  assert.equal(await notices(), 1, "one notice, however many writes failed");
  const texts = await storedMessageTexts(page, sessionId);
  assert.deepEqual([texts[0], texts[2]], ["please remember this", "and this too"]);
  assert.ok(texts[1].length > 0 && texts[3].length > 0, "both replies are stored whole");
  await page.reload();
  await page.getByTestId("chat-view").waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-message"]').length === 5);
}, LONG);

test("a signed-in user's 100 messages that arrive from the service open at the newest, scrolled to the end", async ({ newPage, urls }) => {
  const user = { username: `e2e-durable-${Date.now()}`, password: "correct horse" };
  const call = async (path, body, token) => {
    const response = await fetch(`${urls.chat}${path}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...(token ? { "X-Access-Token": token } : {}) },
      body: JSON.stringify(body),
    });
    const answer = await response.json();
    if (answer.success !== true) throw new Error(`${path} refused: ${JSON.stringify(answer)}`);
    return answer.result;
  };
  await call("/sys/user/register", user);
  const { token } = await call("/sys/login", user);
  const session = makeSession({ topic: "from the service" });
  await call("/api/chat/data/saveChatSession", { ...session, messages: [] }, token);
  for (const message of makeMessages(100)) await call("/api/chat/data/saveChatMessage", { ...message, id: `${session.id}-${message.id}`, sessionId: session.id }, token);

  const page = await openChat(newPage, {
    storage: {
      ...chatStoreStorage([session]),
      "access-control": JSON.stringify({ state: { token, username: user.username }, version: 2 }),
    },
  });
  await page.waitForFunction(() => document.querySelector('[data-testid="message-list"]')?.dataset.windowStart === "86", null, { timeout: 30_000 });
  assert.match(await messageText(page, -1), /message 100/);
  await page.waitForFunction(() => {
    const el = document.querySelector('[data-testid="message-list"]');
    return el && el.scrollHeight - el.scrollTop - el.clientHeight <= 2;
  }, null, { timeout: 10_000 });
  assert.equal(await windowStart(page), "86");
}, LONG);
