// Reading request bodies: malformed JSON, missing fields and wrong types become Errors that
// name the field, never exceptions that escape a handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/limits.hpp"
#include "core/result.hpp"

namespace quorvel::services {

// True when the text opens more than limits::kJsonDepth arrays or objects at once (strings
// are skipped); checked before parsing any JSON that comes from outside.
bool nested_too_deeply(std::string_view text);

// The error every parser answers for JSON nested beyond the limit.
Error too_deep_error();

// Any JSON value from outside (a body, a WebSocket frame, an upstream's answer): MalformedJson
// when it is not JSON, the depth error when it nests too deeply.
template <class JsonType>
Result<JsonType> parse_json_within_limits(std::string_view text) {
  if (nested_too_deeply(text)) return too_deep_error();
  auto parsed = JsonType::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return Error{ErrorKind::MalformedJson, {}};
  return parsed;
}

// The body parsed as a JSON object.
Result<nlohmann::ordered_json> parse_json_object(std::string_view body);

// A field that must be a string.
Result<std::string> required_string(const nlohmann::ordered_json& object, std::string_view field);

// A field that may be absent or null, else must be a number; nullopt when absent or null.
Result<std::optional<double>> optional_number(const nlohmann::ordered_json& object, std::string_view field);

// A field that may be absent or null, else must be a boolean.
Result<std::optional<bool>> optional_bool(const nlohmann::ordered_json& object, std::string_view field);

// A field that may be absent or null, else must be a whole number.
Result<std::optional<long long>> optional_integer(const nlohmann::ordered_json& object, std::string_view field);

// A record id sent by the client: a non-empty string of at most 128 bytes without control
// characters.
Result<std::string> required_id(const nlohmann::ordered_json& object, std::string_view field);
Status check_id(std::string_view id, std::string_view what);

}  // namespace quorvel::services
