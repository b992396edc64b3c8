// The message database in the real window: a history far beyond what local storage holds
// survives restarts, and a reply that has just finished survives the host being killed or closed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "session.hpp"

namespace quorvel::e2e {
namespace {

using namespace std::chrono_literals;

std::string test_name() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Page helpers, prepended to the scripts below: the database as the app stores it, and the
// chat's drawn messages (the greeting's transient bubbles left out).
constexpr const char* kPage = R"(
  const openDb = () => new Promise((resolve, reject) => {
    const open = indexedDB.open('quorvel');
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  const done = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const storedRows = async (sessionId) => {
    const db = await openDb();
    const rows = await done(db.transaction('messages').objectStore('messages').index('by-session').getAll(sessionId));
    db.close();
    return rows.sort((a, b) => a.order - b.order);
  };
  const textOf = (m) => typeof m.content === 'string' ? m.content : m.content.map((p) => p.text ?? '').join('');
  const chatStore = () => JSON.parse(localStorage.getItem('chat-store') ?? 'null');
  const currentSessionId = () => { const s = chatStore()?.state; return s?.sessions?.[s.currentSessionIndex]?.id; };
  // The stored reply that follows the question `asked` in the current session.
  const storedReplyTo = async (asked) => {
    const rows = await storedRows(currentSessionId());
    const at = rows.findIndex((row) => row.message.role === 'user' && textOf(row.message) === asked);
    const reply = rows[at + 1]?.message;
    return at >= 0 && reply ? {text: textOf(reply), streaming: !!reply.streaming, error: !!reply.isError} : null;
  };
  const drawn = () => [...document.querySelectorAll('[data-testid="chat-message"]:not([data-preview])')];
  // Resolves with the time (performance.now()) at which the reply to the question `asked`
  // has finished: its request has ended (the Stop action came and went) and the reply is
  // drawn below the question as finished. The list draws a window of the messages, and a new
  // reply may for a moment show as finished before its request starts.
  const watchReply = (asked) => new Promise((resolve, reject) => {
    let started = false;
    const check = () => {
      if (document.querySelector('[data-testid="input-actions"] button[aria-label="停止响应"]')) started = true;
      else if (started) {
        const all = drawn();
        const at = all.findIndex((m) => m.dataset.role === 'user' && m.innerText.includes(asked));
        const reply = at >= 0 ? all[at + 1] : undefined;
        if (reply?.dataset.role === 'assistant' && !reply.hasAttribute('data-streaming') && reply.innerText.trim()) {
          observer.disconnect();
          resolve(performance.now());
        }
      }
    };
    const observer = new MutationObserver(check);
    observer.observe(document.body, {subtree: true, childList: true, characterData: true, attributes: true});
    setTimeout(() => { observer.disconnect(); reject(new Error('no finished reply to ' + asked)); }, 100_000);
  });
  // Seeded message i: 2,000 Chinese characters that differ from message to message.
  const seededText = (i) => {
    const head = '第' + i + '条';
    let text = head;
    for (let k = text.length; k < 2000; k++) text += String.fromCharCode(0x4e00 + ((i * 131 + k * 7) % 20000));
    return text;
  };
)";

std::string page(const std::string& body) { return std::string(kPage) + body; }

// Opens the chat and sends `text`; returns once the reply has finished streaming.
void send_and_wait_for_reply(Session& s, const std::string& text) {
  s.click("nav[data-testid=navigation] a[href='/chat']");
  s.wait_for_path("/chat");
  s.wait_for("return !!document.querySelector('[data-testid=\"chat-input\"]')", 60s);
  s.eval(page("window.__e2eFinished = watchReply(" + json(text).dump() + ")"));
  s.click("[data-testid='chat-input']");
  s.type(text);
  s.press("Return");
  s.eval(page("return await window.__e2eFinished"));
}

// A reply as stored: finished (not left typing), not an error, about the question.
void expect_finished_reply(const json& reply, const std::string& about) {
  ASSERT_TRUE(reply.is_object()) << "no stored reply to the question";
  EXPECT_FALSE(reply["streaming"].get<bool>()) << reply.dump();
  EXPECT_FALSE(reply["error"].get<bool>()) << reply.dump();
  EXPECT_NE(reply["text"].get<std::string>().find(about), std::string::npos) << reply.dump();
}

// After a start: the chat ends with the question `asked` and a finished reply about it.
void expect_shown_reply(Session& s, const std::string& asked, const std::string& about) {
  s.click("nav[data-testid=navigation] a[href='/chat']");
  s.wait_for_path("/chat");
  // Message texts are drawn once the renderer has loaded.
  const json last = s.wait_for(page("const all = drawn(); const last = all.at(-1);"
                                    "return all.at(-2)?.innerText.includes(" + json(asked).dump() +
                                    ") && last.innerText.includes(" + json(about).dump() +
                                    ") ? {role: last.dataset.role, streaming: last.hasAttribute('data-streaming')} : null;"),
                               60s);
  EXPECT_EQ(last["role"], "assistant");
  EXPECT_FALSE(last["streaming"].get<bool>()) << "the reply is shown as still typing";
}

// 2,000 messages of 2,000 Chinese characters each: four million characters, more than twice
// what local storage gives the app's origin. Two of them the app writes as a chat's question
// and reply, 1,996 are put into the database as earlier history, and two more are a chat made
// after a restart on top of that history. Every one reads back whole after another restart,
// in order, and the chat opens at the newest.
TEST(messages_in_the_window, keep_two_thousand_long_messages_across_restarts) {
  Session s(test_name());
  s.launch();
  send_and_wait_for_reply(s, "First question of a long history");
  const std::string session_id = s.wait_for(page("return currentSessionId() ?? null")).get<std::string>();

  constexpr int kSeeded = 1996;
  const json seeded = s.eval(page(R"(
    const sessionId = )" + json(session_id).dump() + R"(;
    const first = await storedRows(sessionId);
    const db = await openDb();
    const tx = db.transaction('messages', 'readwrite');
    const store = tx.objectStore('messages');
    const base = Date.now() - 86_400_000;
    for (let i = 0; i < )" + std::to_string(kSeeded) + R"(; i++) {
      const id = 'history-' + i;
      const message = {id, date: new Date(base + i * 1000).toLocaleString(), role: i % 2 ? 'assistant' : 'user',
                       content: seededText(i)};
      store.put({sessionId, id, order: first.length + i, message});
    }
    await new Promise((resolve, reject) => { tx.oncomplete = resolve; tx.onerror = () => reject(tx.error); });
    db.close();
    return first.length;)"));
  ASSERT_EQ(seeded.get<int>(), 2) << "the first chat's question and reply are stored";

  // The app reads the history at its next start and shows its end.
  s.restart();
  s.click("nav[data-testid=navigation] a[href='/chat']");
  s.wait_for_path("/chat");
  s.wait_for(page("const last = drawn().at(-1); return !!last && last.innerText.includes('第" +
                  std::to_string(kSeeded - 1) + "条')"),
             60s);
  send_and_wait_for_reply(s, "Last question on top of the history");
  // Closing the window ends the page at once, so the reply's last write is let finish first.
  s.wait_for(page("const reply = await storedReplyTo('Last question on top of the history');"
                  "return !!reply && !reply.streaming"));

  s.restart();
  const json check = s.eval(page(R"(
    const rows = await storedRows()" + json(session_id).dump() + R"();
    const texts = rows.map((row) => textOf(row.message));
    const history = texts.slice(2, 2 + )" + std::to_string(kSeeded) + R"();
    return {
      count: rows.length,
      first: texts[0],
      secondLast: texts.at(-2),
      reply: await storedReplyTo('Last question on top of the history'),
      historyWhole: history.every((t, i) => t === seededText(i)),
      historyChars: history.reduce((n, t) => n + t.length, 0),
      storedLocally: (localStorage.getItem('chat-store') ?? '').length,
    };)"));
  EXPECT_EQ(check["count"], 2000) << check.dump();
  EXPECT_EQ(check["first"], "First question of a long history");
  EXPECT_EQ(check["secondLast"], "Last question on top of the history");
  expect_finished_reply(check["reply"], "Last question");
  EXPECT_TRUE(check["historyWhole"].get<bool>()) << "a seeded message came back changed or out of order";
  EXPECT_EQ(check["historyChars"], kSeeded * 2000);
  // The bodies are not in local storage, which could not hold them.
  EXPECT_LT(check["storedLocally"].get<int>(), 100'000);

  expect_shown_reply(s, "Last question on top of the history", "Last question");
  s.close();
}

// A reply that finished 200 ms before the host was killed is shown at the next start: its
// final text is stored at once, not with the next periodic write.
TEST(messages_in_the_window, keep_a_reply_that_finished_just_before_the_host_was_killed) {
  Session s(test_name());
  s.launch();
  s.click("nav[data-testid=navigation] a[href='/chat']");
  s.wait_for_path("/chat");
  s.wait_for("return !!document.querySelector('[data-testid=\"chat-input\"]')", 60s);
  s.eval(page("window.__e2eFinished = watchReply('Keep this answer')"));
  s.click("[data-testid='chat-input']");
  s.type("Keep this answer");
  s.press("Return");
  // Answers as soon as the reply has finished (the script waits in the page).
  const json finished = s.eval(page("return performance.now() - await window.__e2eFinished"));
  const auto answered = std::chrono::steady_clock::now();
  const auto ago = std::chrono::milliseconds(static_cast<long>(finished.get<double>()));
  std::this_thread::sleep_until(answered + 200ms - ago);
  s.kill();
  ASSERT_LT(ago, 200ms) << "the test learnt of the finished reply too late to kill the host in time";

  s.launch();
  expect_shown_reply(s, "Keep this answer", "Keep this answer");
  expect_finished_reply(s.eval(page("return await storedReplyTo('Keep this answer')")), "Keep this answer");
  s.close();
}

// Closing the window the moment a reply has finished keeps that reply: the host lets the page
// finish its writes before it takes the page down.
TEST(messages_in_the_window, keep_a_reply_that_finished_just_before_the_window_was_closed) {
  Session s(test_name());
  s.launch();
  send_and_wait_for_reply(s, "Keep this on close");
  s.close();

  s.launch();
  expect_shown_reply(s, "Keep this on close", "Keep this on close");
  expect_finished_reply(s.eval(page("return await storedReplyTo('Keep this on close')")), "Keep this on close");
  s.close();
}

}  // namespace
}  // namespace quorvel::e2e
