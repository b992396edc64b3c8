// Answers from a knowledge base: the offline responder quotes the passages found, naming their
// documents and positions; with an upstream model the passages go ahead of the conversation as
// a system message that names their documents.
#pragma once

#include <string>

#include "chat/completion/completion_request.hpp"

namespace quorvel::services {

// The offline reply: the best passages quoted with "《document》 segment n", in the language of
// the question; says plainly when nothing in the base matches.
std::string knowledge_reply(const KnowledgeContext& knowledge, const std::string& question);

// The system message for an upstream model.
std::string knowledge_system_prompt(const KnowledgeContext& knowledge, bool chinese);

// True when the text holds Chinese, Japanese or Korean characters.
bool is_cjk_text(const std::string& text);

}  // namespace quorvel::services
