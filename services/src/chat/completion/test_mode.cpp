/*
 * Turns a header value or a model name into a test switch. A non-empty header wins outright, so a
 * bad one is not rescued by the model name. Nullopt means a malformed or unknown spec, while a
 * switch with mode None means that no test was asked for.
 */
#include "chat/completion/test_mode.hpp"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace quorvel::services {

namespace {

constexpr std::string_view kModelPrefix = "quorvel-test-";

constexpr std::array<std::pair<std::string_view, TestMode>, 7> kModes{{
    {"slow", TestMode::Slow},
    {"stall", TestMode::Stall},
    {"fail", TestMode::Fail},
    {"unauthorized", TestMode::Unauthorized},
    {"plain", TestMode::PlainText},
    {"bad-json", TestMode::BadJson},
    {"empty", TestMode::Empty},
}};

std::optional<TestSwitch> parse_spec(std::string_view spec) {
  TestSwitch result;
  std::string_view name = spec;
  if (const auto colon = spec.find(':'); colon != std::string_view::npos) {
    name = spec.substr(0, colon);
    const auto digits = spec.substr(colon + 1);
    long long number = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The digits must be used up entirely: "slow:250" gives 250, while "slow:", "slow:12x",
    // "slow:-1" and a number too large for long long are refused.
    if (ec != std::errc{} || ptr != digits.data() + digits.size() || number < 0) return std::nullopt;
    result.number = number;
  }
  for (const auto& [mode_name, mode] : kModes) {
    if (name == mode_name) {
      result.mode = mode;
      return result;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<TestSwitch> parse_test_switch(const std::string& header, const std::string& model) {
  if (!header.empty()) return parse_spec(header);
  // "quorvel-test-fail:2" leaves "fail:2"; the bare prefix leaves an empty name, which matches no
  // mode and gives nullopt.
  if (model.rfind(kModelPrefix, 0) == 0) return parse_spec(std::string_view(model).substr(kModelPrefix.size()));
  return TestSwitch{};
}

}  // namespace quorvel::services
