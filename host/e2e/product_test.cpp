// The product where it runs: the test build of the host with the real export, against the
// real local services, under Xvfb. Only flows that the real window alone can prove.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "session.hpp"

namespace quorvel::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string test_name() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(product_in_the_window, renders_the_catalog_and_moves_between_routes_through_the_scheme) {
  Session s(test_name());
  s.launch();
  EXPECT_EQ(s.eval("return location.href"), "quorvel://localhost/index.html");
  const json cards = s.wait_for("return document.querySelectorAll('[data-testid=\"agent-card\"]').length", 60s);
  EXPECT_GT(cards.get<int>(), 10);

  // A client-side move keeps the page's scripts (the marker survives) and fetches the route's
  // payload from the embedded table on the click (links do not fetch ahead), after the
  // recorder is in place. The payload's type must reach the page, or the move is a reload.
  s.eval(R"(
    window.__e2eMarker = 'kept';
    window.__e2eFetched = [];
    const original = window.fetch;
    window.fetch = async (...args) => {
      const response = await original(...args);
      window.__e2eFetched.push({url: response.url, status: response.status, type: response.headers.get('content-type')});
      return response;
    };)");
  const std::string href =
      s.eval("return [...document.querySelectorAll('[data-testid=\"agent-name\"]')].at(-1).getAttribute('href')");
  s.click("[data-testid='agent-name']", -1);
  s.wait_for_path(href);
  EXPECT_EQ(s.eval("return window.__e2eMarker"), "kept");
  const json payloads = s.eval("return window.__e2eFetched.filter(f => f.url.startsWith('quorvel://localhost" + href +
                               "') && f.url.includes('.txt'))");
  ASSERT_FALSE(payloads.empty()) << s.eval("return window.__e2eFetched").dump();
  for (const json& payload : payloads) {
    EXPECT_EQ(payload["status"], 200) << payload.dump();
  }
}

TEST(product_in_the_window, streams_a_chat_reply_that_survives_a_restart) {
  Session s(test_name());
  s.launch();
  s.click("nav[data-testid=navigation] a[href='/chat']");
  s.wait_for_path("/chat");
  s.wait_for("return !!document.querySelector('[data-testid=\"chat-input\"]')");
  // Record every text the reply shows on its way, to see it arrive in pieces.
  s.eval(R"(
    window.__e2eTexts = new Set();
    new MutationObserver(() => {
      const items = document.querySelectorAll('[data-testid="chat-message"]');
      const last = items[items.length - 1];
      if (last && last.hasAttribute('data-streaming')) window.__e2eTexts.add(last.innerText);
    }).observe(document.body, {subtree: true, childList: true, characterData: true, attributes: true});
  )");
  s.click("[data-testid='chat-input']");
  s.type("Hello from the real window");
  s.press("Return");
  const json reply = s.wait_for(R"(
    const items = document.querySelectorAll('[data-testid="chat-message"]');
    const last = items[items.length - 1];
    return items.length >= 3 && !document.querySelector('[data-streaming]') && last.innerText.trim().length > 0
      ? last.innerText : null;)",
                                60s);
  EXPECT_GT(s.eval("return window.__e2eTexts.size").get<int>(), 1) << "the reply did not stream";
  const json requests = s.eval(
      "return performance.getEntriesByType('resource').map(e => e.name)"
      ".filter(n => n.startsWith('http://127.0.0.1:8170/quorvel/public/chat/gpt/'))");
  EXPECT_FALSE(requests.empty());

  s.restart();
  // The session list stays in local storage; message bodies live in the IndexedDB database.
  EXPECT_TRUE(s.eval("return !!localStorage.getItem('chat-store')").get<bool>());
  const json stored = s.wait_for(R"(
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('quorvel');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const rows = await new Promise((resolve, reject) => {
      const all = db.transaction('messages').objectStore('messages').getAll();
      all.onsuccess = () => resolve(all.result);
      all.onerror = () => reject(all.error);
    });
    db.close();
    const text = (m) => typeof m.content === 'string' ? m.content : m.content.map((p) => p.text ?? '').join('');
    const texts = rows.map((row) => text(row.message));
    return texts.some((t) => t.includes('Hello from the real window')) ? texts : null;)");
  // The reply is kept as well as the question.
  EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const json& text) {
    const auto t = text.get<std::string>();
    return t != "Hello from the real window" && t.size() > 20;
  })) << stored.dump();
  s.click("nav[data-testid=navigation] a[href='/chat']");
  s.wait_for_path("/chat");
  s.wait_for("return [...document.querySelectorAll('[data-testid=\"chat-message\"]')]"
             ".some(m => m.innerText.includes('Hello from the real window'))");
  s.close();
}

TEST(product_in_the_window, hands_a_blank_target_link_to_the_system_and_stays) {
  Session s(test_name());
  s.launch();
  s.wait_for("return !!document.querySelector('nav[data-testid=navigation] a[target=_blank]')");
  const std::string href = s.eval("return document.querySelector('nav[data-testid=navigation] a[target=_blank]').href");
  s.click("nav[data-testid=navigation] a[target=_blank]");
  for (int i = 0; i < 100 && s.opened_urls().empty(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(s.opened_urls(), std::vector<std::string>{href});
  EXPECT_EQ(s.eval("return location.href"), "quorvel://localhost/index.html");
}

// The window shows the app's own pages only: a followed link that leaves the app opens in the
// system's browser, a script that sends the page elsewhere goes nowhere. (The export served by
// the UI service on 127.0.0.1:8172 stands in for a foreign site that would reach the bridge.)
TEST(product_in_the_window, keeps_top_level_pages_of_other_origins_out_of_the_window) {
  Session s(test_name());
  s.launch();
  s.wait_for("return document.querySelectorAll('[data-testid=\"agent-card\"]').length > 0");
  s.eval(R"(
    const a = document.createElement('a');
    a.id = 'e2e-away';
    a.href = 'http://127.0.0.1:8172/settings';
    a.textContent = 'away';
    a.style.cssText = 'position:fixed;left:300px;top:300px;z-index:99999;padding:20px;background:#fff';
    document.body.appendChild(a);)");
  s.click("#e2e-away");
  for (int i = 0; i < 100 && s.opened_urls().empty(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(s.opened_urls(), std::vector<std::string>{"http://127.0.0.1:8172/settings"});
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(s.eval("return location.href"), "quorvel://localhost/index.html");

  // Past the click's user-gesture window: the page's own script navigates.
  s.eval("setTimeout(() => { location.href = 'http://127.0.0.1:8172/chat'; }, 1500)");
  std::this_thread::sleep_for(4s);
  EXPECT_EQ(s.eval("return location.href"), "quorvel://localhost/index.html");
  EXPECT_EQ(s.opened_urls().size(), 1u);
  EXPECT_EQ(s.eval("return typeof window.__QUORVEL__"), "object") << "the app keeps its bridge";
}

TEST(product_in_the_window, writes_a_file_chosen_in_the_real_save_dialog) {
  Session s(test_name());
  s.launch();
  const fs::path target = s.profile() / "Notizen über Quorvel.md";
  s.eval(R"(
    const bridge = window.__QUORVEL__;
    window.__e2eSaved = bridge.dialog
      .save({defaultPath: 'chat.md', filters: [{name: 'md files', extensions: ['md']}]})
      .then(path => bridge.fs.writeTextFile(path, '# Saved\n').then(() => path));
  )");
  s.answer_save_dialog(target);
  EXPECT_EQ(s.eval("return await window.__e2eSaved"), target.string());
  EXPECT_EQ(read_text(target), "# Saved\n");
}

}  // namespace
}  // namespace quorvel::e2e
