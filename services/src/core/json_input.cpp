/*
 * Reads JSON that comes from outside. A body goes through `parse_json_object` first, which has the
 * nesting counted on the raw text before the parser builds anything; the field readers then work
 * on the resulting object, one field per call. Their failures come back as Errors naming the
 * field. The optional readers take an absent field and null alike as an empty optional, while
 * `required_string` reports both as missing.
 */
#include "core/json_input.hpp"

#include <cmath>

namespace quorvel::services {

namespace {

Error missing(std::string_view field) {
  return {ErrorKind::MissingField, "field '" + std::string(field) + "' is required"};
}

Error wrong_type(std::string_view field, std::string_view type) {
  return {ErrorKind::WrongType, "field '" + std::string(field) + "' must be " + std::string(type)};
}

// The pointer leads into `object`, so it is good only while that object lives unchanged.
const nlohmann::ordered_json* find_field(const nlohmann::ordered_json& object, std::string_view field) {
  const auto it = object.find(field);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

// Counts brackets in one pass without recursion, so hostile nesting costs this check no stack. At
// a limit of 100, the 101st bracket open at once returns true. Whether the brackets match is left
// to the parser.
bool nested_too_deeply(std::string_view body) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : body) {
    if (in_string) {
      // The character after a backslash is passed over, so \" does not end the string, and the
      // second backslash of a pair does not escape a closing quote.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limits::kJsonDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The test for a depth above zero keeps a stray closing bracket from wrapping the unsigned
      // counter round to a huge value.
      --depth;
    }
  }
  return false;
}

Error too_deep_error() {
  return {ErrorKind::InvalidValue, "JSON nested more than " + std::to_string(limits::kJsonDepth) + " levels deep"};
}

Result<nlohmann::ordered_json> parse_json_object(std::string_view body) {
  auto parsed = parse_json_within_limits<nlohmann::ordered_json>(body);
  if (!parsed) return parsed.error();
  if (!parsed.value().is_object()) return Error{ErrorKind::WrongType, "the body must be a JSON object"};
  return parsed;
}

Result<std::string> required_string(const nlohmann::ordered_json& object, std::string_view field) {
  const auto* value = find_field(object, field);
  if (value == nullptr || value->is_null()) return missing(field);
  if (!value->is_string()) return wrong_type(field, "a string");
  return value->get<std::string>();
}

Result<std::optional<double>> optional_number(const nlohmann::ordered_json& object, std::string_view field) {
  const auto* value = find_field(object, field);
  if (value == nullptr || value->is_null()) return std::optional<double>{};
  if (!value->is_number()) return wrong_type(field, "a number");
  const double number = value->get<double>();
  if (!std::isfinite(number)) return wrong_type(field, "a finite number");
  return std::optional<double>{number};
}

Result<std::optional<bool>> optional_bool(const nlohmann::ordered_json& object, std::string_view field) {
  const auto* value = find_field(object, field);
  if (value == nullptr || value->is_null()) return std::optional<bool>{};
  if (!value->is_boolean()) return wrong_type(field, "true or false");
  return std::optional<bool>{value->get<bool>()};
}

Result<std::optional<long long>> optional_integer(const nlohmann::ordered_json& object, std::string_view field) {
  const auto* value = find_field(object, field);
  if (value == nullptr || value->is_null()) return std::optional<long long>{};
  if (value->is_number_integer()) return std::optional<long long>{value->get<long long>()};
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // Takes 3.0 as 3 and 1e3 as 1000, but refuses 2.5. The bound lies just under 2^53 (about
    // 9.007e15), up to which a double holds whole numbers exactly, so the cast loses nothing.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9e15) {
      return std::optional<long long>{static_cast<long long>(number)};
    }
  }
  return wrong_type(field, "a whole number");
}

Status check_id(std::string_view id, std::string_view what) {
  if (id.empty()) return Error{ErrorKind::InvalidValue, std::string(what) + " must not be empty"};
  if (id.size() > 128) return Error{ErrorKind::InvalidValue, std::string(what) + " is longer than 128 bytes"};
  // Read as unsigned, since UTF-8 bytes from 0x80 up would be negative in a signed char and be
  // refused as below 0x20.
  for (const unsigned char c : id) {
    if (c < 0x20 || c == 0x7f) {
      return Error{ErrorKind::InvalidValue, std::string(what) + " contains control characters"};
    }
  }
  return done();
}

Result<std::string> required_id(const nlohmann::ordered_json& object, std::string_view field) {
  auto id = required_string(object, field);
  if (!id) return id.error();
  if (auto checked = check_id(id.value(), "field '" + std::string(field) + "'"); !checked) return checked.error();
  return id;
}

}  // namespace quorvel::services
