/*
 * Produces replies without a language model. The last message decides the kind: a title, a
 * summary, quotes from a knowledge base or a fixed sample answer. The text is cut into pieces of
 * four code points, shortened to the token limit if there is one, and handed out by a stream that
 * waits before each piece and gives up once the service is stopping. Text is walked by code point,
 * so no valid character is split.
 */
#include "chat/completion/offline_responder.hpp"

#include "chat/completion/knowledge_answer.hpp"

#include <cctype>
#include <cstdio>
#include <thread>

namespace quorvel::services {

namespace {

// The prompts the front end appends for a title and for the memory summary, in both languages.
constexpr std::string_view kTopicPrompts[] = {"使用四到五个字直接返回这句话的简要主题",
                                              "Please generate a four to five word title"};
// Like the title prompts, exactly two entries, because contains_any takes an array of that size.
constexpr std::string_view kSummaryPrompts[] = {"简要总结一下对话内容", "Summarize the discussion briefly"};

// `bytes` is at least 1 even for malformed input, so loops that advance by it come to an end.
struct CodePoint {
  char32_t value;
  std::size_t bytes;
};

// Decodes one code point; malformed bytes count as one replacement character of one byte.
CodePoint decode(std::string_view text, std::size_t at) {
  // `at` must be below the size of the text.
  const auto lead = static_cast<unsigned char>(text[at]);
  // The top bits of the lead byte give the length; 0 marks a stray continuation byte or an invalid
  // lead. For C3 A9 the width is 2 and the value (0x03 << 6) | 0x29 = 0xE9.
  const std::size_t width = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
  if (width == 0 || at + width > text.size()) return {0xFFFD, 1};
  char32_t value = width == 1 ? lead : width == 2 ? (lead & 0x1f) : width == 3 ? (lead & 0x0f) : (lead & 0x07);
  for (std::size_t k = 1; k < width; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next >> 6) != 0x2) return {0xFFFD, 1};
    value = (value << 6) | (next & 0x3f);
  }
  return {value, width};
}

// Covers Chinese characters, not kana or Hangul, so a title, summary or sample answer is not
// switched to Chinese by those alone.
bool is_cjk(char32_t c) { return (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x2ffff); }
bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool has_cjk(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = decode(text, i);
    if (is_cjk(cp.value)) return true;
    i += cp.bytes;
  }
  return false;
}

bool contains_any(std::string_view text, const std::string_view (&needles)[2]) {
  for (const auto needle : needles) {
    if (text.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

// The first `limit` code points on one line.
std::string excerpt(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size() && count < limit; ++count) {
    const auto cp = decode(text, i);
    if (cp.value == '\n' || cp.value == '\r' || cp.value == '\t') {
      out += ' ';
    } else {
      out.append(text.substr(i, cp.bytes));
    }
    i += cp.bytes;
  }
  // Whatever is copied or replaced keeps its byte length, so a shorter result means text was left
  // over. A text of exactly `limit` code points gets no ellipsis.
  if (out.size() < text.size() && count == limit) out += "…";
  return out;
}

// Skips turns with empty content. The pointer refers into `request` and is null when no turn fits.
const ChatTurn* first_turn(const CompletionRequest& request, std::string_view role) {
  for (const auto& turn : request.messages) {
    if (turn.role == role && !turn.content.empty()) return &turn;
  }
  return nullptr;
}

// The question being asked: the newest user message that is not one of our prompts.
std::string question_of(const CompletionRequest& request) {
  // Walks backwards past title prompts. If no user message remains, the last message stands in, so
  // the list must not be empty.
  for (auto it = request.messages.rbegin(); it != request.messages.rend(); ++it) {
    if (it->role == "user" && !contains_any(it->content, kTopicPrompts)) return it->content;
  }
  return request.messages.back().content;
}

std::string title_for(const CompletionRequest& request, bool chinese) {
  const auto* first = first_turn(request, "user");
  const std::string_view source = first ? std::string_view(first->content) : std::string_view();
  std::string title;
  // Keeps the first five Chinese characters or ASCII letters and digits and drops the rest:
  // "你好，world" becomes "你好wor".
  if (chinese || has_cjk(source)) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < source.size() && kept < 5;) {
      const auto cp = decode(source, i);
      if (is_cjk(cp.value) || is_ascii_alnum(cp.value)) {
        title.append(source.substr(i, cp.bytes));
        ++kept;
      }
      i += cp.bytes;
    }
    return title.empty() ? "闲聊" : title;
  }
  std::size_t words = 0;
  std::size_t i = 0;
  while (i < source.size() && words < 4) {
    while (i < source.size() && !is_ascii_alnum(static_cast<unsigned char>(source[i]))) ++i;
    if (i == source.size()) break;
    if (!title.empty()) title += ' ';
    title += static_cast<char>(std::toupper(static_cast<unsigned char>(source[i++])));
    while (i < source.size() && is_ascii_alnum(static_cast<unsigned char>(source[i]))) title += source[i++];
    ++words;
  }
  return title.empty() ? "Small Talk" : title;
}

std::string summary_for(const CompletionRequest& request, bool chinese) {
  std::size_t questions = 0;
  for (const auto& turn : request.messages) questions += turn.role == "user" ? 1 : 0;
  const auto* first = first_turn(request, "user");
  // The limits count code points, with half as many for Chinese. Without a user message that has
  // text, the quotation stays empty.
  const std::string asked = first ? excerpt(first->content, chinese ? 40 : 80) : std::string();
  if (chinese) {
    return "用户共提出 " + std::to_string(questions) + " 个问题，从“" + asked + "”开始；助手逐一作答，给出了要点、示例代码和表格。";
  }
  return "The user asked " + std::to_string(questions) + " question(s), starting with \"" + asked +
         "\"; the assistant answered each with key points, a code sample and a table.";
}

std::string number_text(const std::optional<double>& value) {
  if (!value) return "default";
  char buffer[32];
  // %g drops trailing zeros, so 1.0 is shown as "1" and 0.70 as "0.7".
  std::snprintf(buffer, sizeof buffer, "%g", *value);
  return buffer;
}

std::string markdown_answer(const CompletionRequest& request) {
  const auto question = question_of(request);
  const auto topic = excerpt(question, 30);
  // This is a byte count, as the answers below say: one Chinese character counts as three.
  const auto characters = std::to_string(question.size());
  const auto temperature = number_text(request.temperature);
  if (has_cjk(question)) {
    return "## 关于“" + topic + "”\n\n"
           "这是内置离线应答器的回答：现在没有连接语言模型，所以这里给出一段格式固定的示例。\n\n"
           "你的消息有 **" + characters + "** 个字节。可以按这几步来想：\n\n"
           "1. 先说清目标和限制。\n2. 把问题拆成可以验证的小步骤。\n3. 每走一步都检查结果。\n\n"
           "```python\ndef answer(question: str) -> str:\n    return \"收到：\" + question[:20]\n```\n\n"
           "| 项目 | 值 |\n| --- | --- |\n| 模型 | " + request.model + " |\n| 温度 | " + temperature + " |\n\n"
           "公式示例：$E = mc^2$\n";
  }
  return "## About \"" + topic + "\"\n\n"
         "This is the built-in offline responder: no language model is connected, so here is a sample answer "
         "in a fixed format.\n\n"
         "Your message has **" + characters + "** bytes. A way to think it through:\n\n"
         "1. State the goal and the constraints.\n2. Break the problem into steps you can check.\n"
         "3. Check the result of every step.\n\n"
         "```python\ndef answer(question: str) -> str:\n    return \"Received: \" + question[:20]\n```\n\n"
         "| Item | Value |\n| --- | --- |\n| Model | " + request.model + " |\n| Temperature | " + temperature + " |\n\n"
         "A formula: $E = mc^2$\n";
}

// Hands out prepared pieces one call at a time, with `next_` marking the one to come. The stop
// flag is held by reference and must outlive the stream.
class OfflineStream : public ReplyStream {
public:
  OfflineStream(std::vector<std::string> pieces, std::chrono::milliseconds pace, const std::atomic<bool>& stopping)
      : pieces_(std::move(pieces)), pace_(pace), stopping_(stopping) {}

  ReplyEvent next() override {
    // Tested before the pause, so the end comes without delay, and further calls report the end
    // again.
    if (next_ >= pieces_.size()) return ReplyEnd{};
    if (!pause_unless_stopping(pace_, stopping_)) return Error{ErrorKind::Unavailable, "the service is stopping"};
    return ReplyPiece{pieces_[next_++]};
  }

private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::chrono::milliseconds pace_;
  const std::atomic<bool>& stopping_;
};

}  // namespace

// A rough weight per code point: a quarter for ASCII 65 to 122, half for other ASCII, 1.5 beyond
// that and 3 above U+FFFF. "Hi 你" counts 0.25 + 0.25 + 0.5 + 1.5 = 2.5.
double estimate_tokens(const std::string& utf8) {
  double total = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = decode(utf8, i);
    if (cp.value < 128) {
      total += (cp.value >= 65 && cp.value <= 122) ? 0.25 : 0.5;
    } else {
      total += cp.value > 0xffff ? 3.0 : 1.5;
    }
    i += cp.bytes;
  }
  return total;
}

// Joined again, the pieces give the text unchanged. Ten code points with four per piece give
// pieces of 4, 4 and 2; empty text gives none.
std::vector<std::string> split_into_pieces(const std::string& text, std::size_t code_points_per_piece) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    i += decode(text, i).bytes;
    if (++count == code_points_per_piece) {
      pieces.push_back(text.substr(start, i - start));
      start = i;
      count = 0;
    }
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

// Title and summary prompts are tested first, so they get their short answer even when the request
// carries knowledge. Needs at least one message.
std::string offline_reply(const CompletionRequest& request) {
  const auto& last = request.messages.back().content;
  // The language follows the prompt here, though title_for also switches to Chinese when the first
  // user message has Chinese characters.
  if (contains_any(last, kTopicPrompts)) return title_for(request, has_cjk(last));
  if (contains_any(last, kSummaryPrompts)) return summary_for(request, has_cjk(last));
  if (request.knowledge) return knowledge_reply(*request.knowledge, last);
  return markdown_answer(request);
}

// Returns true once the full time has passed and false when the stop flag is seen first. A flag
// that is already set gives false even for a zero duration.
bool pause_unless_stopping(std::chrono::milliseconds duration, const std::atomic<bool>& stopping) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (!stopping.load()) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    // Sleeps at most 50 ms at a time, so a stop is noticed soon even during a long pause.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
  }
  return false;
}

Result<std::unique_ptr<ReplyStream>> OfflineResponder::open(const CompletionRequest& request) {
  auto pieces = split_into_pieces(offline_reply(request), 4);
  if (request.max_tokens) {
    double used = 0;
    std::size_t keep = 0;
    // Whole pieces are kept while their sum stays within the limit. "Small Talk" splits into
    // "Smal", "l Ta" and "lk"; with a limit of 2 the first costs 1 and the second 1.25, so only
    // "Smal" remains.
    while (keep < pieces.size() && used + estimate_tokens(pieces[keep]) <= static_cast<double>(*request.max_tokens)) {
      used += estimate_tokens(pieces[keep++]);
    }
    // At least one piece is kept even if it exceeds the limit, so the reply is not empty.
    pieces.resize(std::max<std::size_t>(keep, 1));
  }
  return std::unique_ptr<ReplyStream>(std::make_unique<OfflineStream>(std::move(pieces), pace_, stopping_));
}

}  // namespace quorvel::services
