/*
 * Words the passages found in a knowledge base in two ways: as a finished reply that quotes the
 * first few, or as a system message that hands the whole list to a model. Both number segments
 * from 1 and have a text for an empty list. The reply picks its language from the question, while
 * the prompt is told which to use.
 */
#include "chat/completion/knowledge_answer.hpp"

#include <initializer_list>
#include <string_view>

namespace quorvel::services {

namespace {

// Limits the offline reply only; the system prompt includes every passage it is given.
constexpr std::size_t kQuotedPassages = 3;

// Joins pieces by appending: GCC 12 warns falsely (-Wrestrict) on chains of operator+ that
// start with a literal.
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const auto piece : pieces) out.append(piece);
  return out;
}

// Marks each line as a Markdown quote, so "a\nb" becomes "> a\n> b". Without the mark after a line
// break, a passage with blank lines would fall out of the quote.
std::string quoted(const std::string& content) {
  std::string out = "> ";
  for (const char c : content) {
    out += c;
    if (c == '\n') out += "> ";
  }
  return out;
}

}  // namespace

// Looks for lead bytes without decoding. Continuation bytes lie between 0x80 and 0xBF, so they
// cannot be mistaken for one; "中" is E4 B8 AD and matches at its first byte. Writing the bound as
// i + 2 avoids unsigned underflow on short strings.
bool is_cjk_text(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Three-byte sequences from U+2E80 to U+9FFF start with 0xE2 (upper part) to 0xE9.
    if (c >= 0xE3 && c <= 0xE9) return true;
  }
  return false;
}

std::string knowledge_reply(const KnowledgeContext& knowledge, const std::string& question) {
  // The base name decides the language only when there is no question to judge by.
  const bool chinese = is_cjk_text(question) || (question.empty() && is_cjk_text(knowledge.base_name));
  if (knowledge.passages.empty()) {
    return chinese ? join({"知识库「", knowledge.base_name, "」中没有找到与这个问题相关的内容。"})
                   : join({"Nothing in the knowledge base \"", knowledge.base_name, "\" matches this question."});
  }
  std::string out = chinese ? join({"根据知识库「", knowledge.base_name, "」中的文档：\n\n"})
                            : join({"From the knowledge base \"", knowledge.base_name, "\":\n\n"});
  std::size_t shown = 0;
  for (const auto& passage : knowledge.passages) {
    // Compares before counting up, so passages 0, 1 and 2 are quoted and the fourth ends the loop.
    if (shown++ == kQuotedPassages) break;
    const auto number = std::to_string(passage.position + 1);
    out += quoted(passage.content);
    out += chinese ? join({"\n\n——《", passage.document, "》第 ", number, " 段\n\n"})
                   : join({"\n\n— ", passage.document, ", segment ", number, "\n\n"});
  }
  out += chinese ? "（离线模式：没有连接语言模型，以上为知识库中与问题最相关的原文。）"
                 : "(Offline: no language model is connected; these are the passages of the base that best match "
                   "the question.)";
  return out;
}

std::string knowledge_system_prompt(const KnowledgeContext& knowledge, bool chinese) {
  std::string out =
      chinese ? join({"请根据知识库「", knowledge.base_name,
                      "」中的以下资料回答用户的问题，并注明所依据的文档名称。资料中没有答案时，请直接说明。\n\n"})
              : join({"Answer the user's question from the following excerpts of the knowledge base \"", knowledge.base_name,
                      "\" and name the documents you rely on. If the excerpts do not hold the answer, say so.\n\n"});
  // The bracketed number counts excerpts in this prompt; the number after # is the segment's place
  // in its document.
  int n = 0;
  for (const auto& passage : knowledge.passages) {
    out += join({"[", std::to_string(++n), "] 《", passage.document, "》 #", std::to_string(passage.position + 1), "\n",
                 passage.content, "\n\n"});
  }
  // Tells the model outright that nothing was found, instead of ending after the instructions.
  if (knowledge.passages.empty()) out += chinese ? "（没有找到相关资料。）" : "(No matching excerpts were found.)";
  return out;
}

}  // namespace quorvel::services
