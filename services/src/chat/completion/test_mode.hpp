// Test switches of the completion paths, for front-end tests of the failure cases. Chosen by
// the request header "X-Quorvel-Test-Mode: <mode>[:<number>]" or by asking for the model
// "quorvel-test-<mode>[:<number>]":
//   slow[:ms]      pieces arrive every ms (default 400) instead of at the normal pace
//   stall[:ms]     nothing, not even headers, for ms (default 75000; longer than the client's 60 s)
//   fail[:n]       the connection breaks after n pieces (default 3)
//   unauthorized   HTTP 401 with a JSON error envelope
//   plain          the reply as "text/plain"
//   bad-json       events whose data is not JSON between the normal ones
//   empty          "[DONE]" at once, no text
#pragma once

#include <optional>
#include <string>

namespace quorvel::services {

enum class TestMode { None, Slow, Stall, Fail, Unauthorized, PlainText, BadJson, Empty };

struct TestSwitch {
  TestMode mode = TestMode::None;
  std::optional<long long> number;
};

// From the header value when present, else from the model name; an unknown mode name is
// reported so the caller can answer 400 instead of silently ignoring a typo.
std::optional<TestSwitch> parse_test_switch(const std::string& header, const std::string& model);

}  // namespace quorvel::services
