/*
 * Renders reply text as JSON, either as server-sent events for a stream or as one object for a
 * whole answer. The streaming functions share one builder, and an event differs from the closing
 * one by its text and finish reason.
 */
#include "chat/completion/answer_format.hpp"

#include <nlohmann/json.hpp>

namespace quorvel::services {

namespace {

// Invalid UTF-8 is replaced instead of throwing. Compact output escapes line breaks inside
// strings, so a piece cannot end its event early.
std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// An empty piece leaves `delta` an empty object, while the top-level `content` is still written.
// `finish_reason` is JSON null until the end.
nlohmann::ordered_json chunk(const AnswerIdentity& identity, const std::string& piece, const nlohmann::ordered_json& finish_reason) {
  nlohmann::ordered_json delta = nlohmann::ordered_json::object();
  if (!piece.empty()) delta["content"] = piece;
  return {{"id", identity.id},
          {"object", "chat.completion.chunk"},
          {"created", identity.created},
          {"model", identity.model},
          {"content", piece},
          {"choices", {{{"index", 0}, {"delta", delta}, {"finish_reason", finish_reason}}}}};
}

}  // namespace

std::string stream_event(const AnswerIdentity& identity, const std::string& piece) {
  return "data: " + dump(chunk(identity, piece, nullptr)) + "\n\n";
}

std::string stream_end(const AnswerIdentity& identity) {
  return "data: " + dump(chunk(identity, "", "stop")) + "\n\ndata: [DONE]\n\n";
}

std::string whole_answer(const AnswerIdentity& identity, const std::string& text) {
  return dump({{"id", identity.id},
               {"object", "chat.completion"},
               {"created", identity.created},
               {"model", identity.model},
               {"content", text},
               {"choices",
                {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", text}}}, {"finish_reason", "stop"}}}}});
}

}  // namespace quorvel::services
