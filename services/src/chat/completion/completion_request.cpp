/*
 * Reads a JSON body into a CompletionRequest, stopping at the first field that is missing,
 * mistyped or out of range. Messages and model are required; the rest is optional. Helpers hand
 * back either a value or an error, and the parser passes the error straight on, so a request comes
 * out complete or not at all.
 */
#include "chat/completion/completion_request.hpp"

#include "core/json_input.hpp"

namespace quorvel::services {

namespace {

// Reduces message content to plain text. Null becomes an empty string, and a list keeps its text
// parts, joined by line breaks: text "a", an image, then text "b" gives "a\nb". A list without
// text parts gives an empty string, not an error.
Result<std::string> content_text(const nlohmann::ordered_json& content, std::size_t index) {
  if (content.is_null()) return std::string();
  if (content.is_string()) return content.get<std::string>();
  if (content.is_array()) {
    std::string text;
    for (const auto& part : content) {
      if (part.is_object() && part.value("type", "") == "text" && part.contains("text") && part["text"].is_string()) {
        if (!text.empty()) text += "\n";
        text += part["text"].get<std::string>();
      }
    }
    return text;
  }
  return Error{ErrorKind::WrongType, "messages[" + std::to_string(index) + "].content must be a string or a list of parts"};
}

// A successful result has at least one turn; the offline responder relies on this when it takes
// the last message.
Result<std::vector<ChatTurn>> read_messages(const nlohmann::ordered_json& body) {
  const auto it = body.find("messages");
  if (it == body.end() || it->is_null()) return Error{ErrorKind::MissingField, "field 'messages' is required"};
  if (!it->is_array()) return Error{ErrorKind::WrongType, "field 'messages' must be a list"};
  if (it->empty()) return Error{ErrorKind::InvalidValue, "field 'messages' must not be empty"};
  std::vector<ChatTurn> turns;
  for (std::size_t i = 0; i < it->size(); ++i) {
    const auto& message = (*it)[i];
    if (!message.is_object()) return Error{ErrorKind::WrongType, "messages[" + std::to_string(i) + "] must be an object"};
    auto role = required_string(message, "role");
    // The index is put in front so that the client can tell which message lacks its role.
    if (!role) return Error{role.error().kind, "messages[" + std::to_string(i) + "]: " + role.error().detail};
    // A message without `content` is handled like one whose content is null.
    auto text = content_text(message.contains("content") ? message["content"] : nlohmann::ordered_json(), i);
    if (!text) return text.error();
    turns.push_back({std::move(role.value()), std::move(text.value())});
  }
  return turns;
}

// Both bounds are allowed values, and an absent value passes.
Status in_range(const std::optional<double>& value, std::string_view field, double min, double max) {
  if (value && (*value < min || *value > max)) {
    return Error{ErrorKind::InvalidValue, "field '" + std::string(field) + "' must lie between " +
                                              nlohmann::ordered_json(min).dump() + " and " + nlohmann::ordered_json(max).dump()};
  }
  return done();
}

}  // namespace

Result<CompletionRequest> parse_completion_request(std::string_view text) {
  auto body = parse_json_object(text);
  if (!body) return body.error();
  const auto& b = body.value();
  CompletionRequest request;
  auto messages = read_messages(b);
  if (!messages) return messages.error();
  request.messages = std::move(messages.value());

  auto model = required_string(b, "model");
  if (!model) return model.error();
  if (model.value().empty() || model.value().size() > 200) {
    return Error{ErrorKind::InvalidValue, "field 'model' must have 1 to 200 characters"};
  }
  request.model = std::move(model.value());

  auto stream = optional_bool(b, "stream");
  if (!stream) return stream.error();
  request.stream = stream.value();

  // Pairs a field name with its place in `request` and its range, so that one loop handles the
  // sampling settings. The pointers refer to the local `request`, which must stay where it is
  // while the loop runs.
  struct NumberField {
    const char* name;
    std::optional<double>* target;
    double min;
    double max;
  };
  for (const auto& field : {NumberField{"temperature", &request.temperature, 0, 2},
                            NumberField{"top_p", &request.top_p, 0, 1},
                            NumberField{"presence_penalty", &request.presence_penalty, -2, 2},
                            NumberField{"frequency_penalty", &request.frequency_penalty, -2, 2}}) {
    auto number = optional_number(b, field.name);
    if (!number) return number.error();
    if (auto ok = in_range(number.value(), field.name, field.min, field.max); !ok) return ok.error();
    *field.target = number.value();
  }
  auto max_tokens = optional_integer(b, "max_tokens");
  if (!max_tokens) return max_tokens.error();
  // The first test lets an absent limit through, and must come before the value is read.
  if (max_tokens.value() && (*max_tokens.value() < 1 || *max_tokens.value() > 1'000'000)) {
    return Error{ErrorKind::InvalidValue, "field 'max_tokens' must lie between 1 and 1000000"};
  }
  request.max_tokens = max_tokens.value();

  // Only the LangChain client names a provider; its answer is read from `content`, the GPT
  // client's from `choices`. Both are always present in our answers.
  if (b.contains("provider")) {
    // The presence of the key decides the shape, not its value: a null provider still means
    // LangChain, with an empty provider name.
    request.shape = BodyShape::LangChain;
    if (!b["provider"].is_null() && !b["provider"].is_string()) {
      return Error{ErrorKind::WrongType, "field 'provider' must be a string"};
    }
    request.provider = b["provider"].is_string() ? b["provider"].get<std::string>() : "";
  }
  // An absent or null base leaves `base_id` empty.
  if (b.contains("baseId") && !b["baseId"].is_null()) {
    if (!b["baseId"].is_string()) return Error{ErrorKind::WrongType, "field 'baseId' must be a string"};
    request.base_id = b["baseId"].get<std::string>();
  }
  // Copied as given, so an explicit null and an absent field look the same afterwards.
  if (b.contains("tools")) request.tools = b["tools"];
  return request;
}

}  // namespace quorvel::services
