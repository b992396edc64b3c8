// A chat completion request in either body shape the front end sends: the LangChain shape
// (with `provider`, optional `baseId` and `tools`) and the plain GPT shape.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace quorvel::services {

struct ChatTurn {
  std::string role;
  std::string content;
};

enum class BodyShape { LangChain, Gpt };

// Passages of a knowledge base found for the question; filled by the completion path when the
// request names a base, never by the client.
struct KnowledgePassage {
  std::string document;  // the document's name
  int position = 0;      // 0-based segment position
  std::string content;
};
struct KnowledgeContext {
  std::string base_name;
  std::vector<KnowledgePassage> passages;  // best first
};

struct CompletionRequest {
  BodyShape shape = BodyShape::Gpt;
  std::vector<ChatTurn> messages;
  std::string model;
  std::optional<bool> stream;
  std::optional<double> temperature;
  std::optional<double> top_p;
  std::optional<double> presence_penalty;
  std::optional<double> frequency_penalty;
  std::optional<long long> max_tokens;
  std::string provider;
  std::string base_id;
  nlohmann::ordered_json tools;  // null when absent
  std::optional<KnowledgeContext> knowledge;
};

// Checks types and ranges; the content of a message may be a string or a list of parts, of
// which the text parts are kept.
Result<CompletionRequest> parse_completion_request(std::string_view body);

}  // namespace quorvel::services
