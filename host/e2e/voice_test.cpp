// Dictation in the real window: WebKit's mock microphone behind the host's permission handler,
// and the real speech gateway of the local services.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "session.hpp"

namespace quorvel::e2e {
namespace {

using namespace std::chrono_literals;

std::string test_name() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Records, as the page sees them, what it says to the speech gateway and what it hears back, and
// every toast it shows (a toast is gone after three seconds).
constexpr const char* kRecordVoice = R"JS(
  if (window.__gateway) return true;
  window.__gateway = [];
  window.__toasts = [];
  new MutationObserver((changes) => {
    for (const change of changes) for (const node of change.addedNodes) {
      if (node.nodeType !== 1) continue;
      for (const toast of [node, ...node.querySelectorAll("[role=status]")]) {
        if (toast.matches("[role=status]:not([aria-label=loading])")) window.__toasts.push(toast.textContent);
      }
    }
  }).observe(document.body, { childList: true, subtree: true });
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(url, protocols) {
      super(url, protocols);
      this.__record = { path: new URL(url).pathname, sent: [], frames: 0, bytes: 0, events: [] };
      window.__gateway.push(this.__record);
      this.addEventListener("message", (e) => {
        if (typeof e.data === "string") this.__record.events.push(JSON.parse(e.data));
      });
    }
    send(data) {
      if (typeof data === "string") this.__record.sent.push(JSON.parse(data));
      else { this.__record.frames += 1; this.__record.bytes += data.byteLength; }
      return super.send(data);
    }
  };
  return true;
)JS";

// What the gateway logged about the transcriptions it heard: bytes, frames, sentences.
struct Heard {
  long bytes = 0, frames = 0, sentences = 0;
};

std::vector<Heard> heard_by_gateway() {
  static const std::regex line("speech transcription heard ([0-9]+) bytes of audio in ([0-9]+) frames, ([0-9]+) sentences");
  std::vector<Heard> all;
  const std::string log = Services::shared().log();
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
    all.push_back({std::stol((*it)[1]), std::stol((*it)[2]), std::stol((*it)[3])});
  }
  return all;
}

// WebKit's mock microphone plays no speech: a steady low hum with a short loud beep once a second
// (measured in the window: peak 0.6, RMS 0.12). What the recogniser makes of that is its own
// business; the test holds the page and the gateway to the conversation, not to a sentence.
TEST(dictation_in_the_window, holding_the_button_streams_the_microphone_to_the_gateway_and_keeps_the_chat_usable) {
  Session s(test_name());
  s.launch({{"QUORVEL_TEST_MOCK_CAPTURE", "1"}});
  s.click("nav[data-testid=navigation] a[href='/chat']");
  s.wait_for_path("/chat");
  s.click("[data-testid='chat-input']");
  s.type("typed before speaking");
  s.wait_for("return document.querySelector(\"[data-testid='chat-input']\").value === 'typed before speaking'");
  s.eval(kRecordVoice);
  const auto heard_before = heard_by_gateway().size();

  s.click("button[aria-label='语音输入']");
  s.press_button("[data-testid='push-to-talk']");
  // The microphone is granted and the connection opens while the button is held.
  s.wait_for("return window.__gateway.some((c) => c.events.some((e) => e.header.name === 'TranscriptionStarted'))");
  EXPECT_EQ(s.eval("return document.querySelector(\"[data-testid='push-to-talk']\").getAttribute('aria-pressed')"),
            "true");
  // A second and a half more of holding, as a speaker would.
  std::this_thread::sleep_for(1500ms);
  s.release_button();

  const json page = s.wait_for("const c = window.__gateway.at(-1); return c.frames > 0 && c");
  EXPECT_EQ(page["path"], "/ws/v1");
  ASSERT_EQ(page["sent"].size(), 1u) << page.dump();
  const json& start = page["sent"][0];
  EXPECT_EQ(start["header"]["namespace"], "SpeechTranscriber");
  EXPECT_EQ(start["header"]["name"], "StartTranscription");
  EXPECT_EQ(start["payload"]["format"], "PCM");
  EXPECT_EQ(start["payload"]["sample_rate"], 16000);
  // At least the held second and a half of 16 kHz 16-bit audio, in 100 ms frames.
  const long bytes = page["bytes"], frames = page["frames"];
  EXPECT_GE(bytes, 48000);
  EXPECT_EQ(frames, (bytes + 3199) / 3200);

  // The gateway heard every frame the page sent, and the page got every sentence it made.
  std::vector<Heard> heard;
  for (int i = 0; i < 300 && (heard = heard_by_gateway()).size() <= heard_before; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(heard.size(), heard_before + 1) << Services::shared().log();
  EXPECT_EQ(heard.back().bytes, bytes);
  EXPECT_EQ(heard.back().frames, frames);
  const json ends = s.wait_for("const c = window.__gateway.at(-1);"
                               "const ends = c.events.filter((e) => e.header.name === 'SentenceEnd');"
                               "return ends.length === " + std::to_string(heard.back().sentences) +
                               " && { ends: ends.map((e) => e.payload.result) }");
  // Only sentences with words become messages (the beeps tend to come back as empty sentences).
  long worded = 0;
  for (const auto& text : ends["ends"]) worded += text.get<std::string>().find_first_not_of(' ') != std::string::npos;
  // (The draft typed before is shown as a preview message; it is not one of them.)
  EXPECT_EQ(s.wait_for("return document.querySelectorAll('[data-testid=chat-message][data-role=user]:not([data-preview])')"
                       ".length === " + std::to_string(worded) + " && 'counted'"),
            "counted")
      << ends.dump();
  EXPECT_FALSE(s.eval("return window.__gateway.at(-1).events.some((e) => e.header.name === 'TaskFailed')"));

  // Released, without a word about the microphone; the text box comes back with its draft.
  EXPECT_EQ(s.eval("return document.querySelector(\"[data-testid='push-to-talk']\").getAttribute('aria-pressed')"),
            "false");
  EXPECT_EQ(s.eval("return window.__toasts"), json::array());
  s.click("button[aria-label='语音输入']");
  EXPECT_EQ(s.wait_for("return document.querySelector(\"[data-testid='chat-input']\")?.value"), "typed before speaking");
}

}  // namespace
}  // namespace quorvel::e2e
