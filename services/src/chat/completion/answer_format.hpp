// How replies are written: every event and every whole answer carries the text both as
// `content` (read by the LangChain client) and in OpenAI's `choices` form (read by the GPT
// client), so either client reads it whichever body shape it sent.
#pragma once

#include <string>

namespace quorvel::services {

struct AnswerIdentity {
  std::string id;
  std::string model;
  long long created = 0;
};

// "data: {...}\n\n" with one piece of text.
std::string stream_event(const AnswerIdentity& identity, const std::string& piece);
// The closing event with finish_reason "stop" and no text, then "data: [DONE]\n\n".
std::string stream_end(const AnswerIdentity& identity);
// The JSON of a reply that is not streamed.
std::string whole_answer(const AnswerIdentity& identity, const std::string& text);

}  // namespace quorvel::services
