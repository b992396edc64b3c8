/*
 * Checks the rule that decides whether a page may use the microphone, given the page's address,
 * the application's origin and the devices asked for. One table of cases goes through
 * grants_microphone, and a grant needs both a matching origin and a request for audio without
 * video.
 */
#include "platform/microphone_rule.hpp"

#include <gtest/gtest.h>

namespace quorvel::platform {
namespace {

TEST(microphone_rule_test, grants_audio_alone_to_the_application_origin_only) {
  struct Case {
    const char* page;
    const char* origin;
    bool audio, video, granted;
  };
  const Case cases[] = {
      {"quorvel://localhost/chat/index.html", "quorvel://localhost", true, false, true},
      {"quorvel://localhost", "quorvel://localhost", true, false, true},
      {"http://localhost:3003/chat?x=1", "http://localhost:3003", true, false, true},
      {"quorvel://localhost/chat", "quorvel://localhost", false, true, false},
      {"quorvel://localhost/chat", "quorvel://localhost", true, true, false},
      {"quorvel://localhost.evil/chat", "quorvel://localhost", true, false, false},
      {"quorvel://localhost:1/chat", "quorvel://localhost", true, false, false},
      {"https://example.com/", "quorvel://localhost", true, false, false},
      {"http://localhost:3004/", "http://localhost:3003", true, false, false},
      {"about:blank", "quorvel://localhost", true, false, false},
      {"", "quorvel://localhost", true, false, false},
      {"quorvel://localhost/", "", true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grants_microphone(c.page, c.origin, c.audio, c.video), c.granted)
        << c.page << " for " << c.origin << " audio=" << c.audio << " video=" << c.video;
  }
}

}  // namespace
}  // namespace quorvel::platform
