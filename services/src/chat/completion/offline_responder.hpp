// The built-in responder used when no upstream is configured: deterministic Markdown that
// depends only on the request, streamed in small pieces at a realistic pace. It recognises the
// title and summary prompts of the front end and answers them briefly.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "chat/completion/reply_stream.hpp"

namespace quorvel::services {

// The whole reply text for a request.
std::string offline_reply(const CompletionRequest& request);

// The reply cut into pieces of a few characters, never inside a UTF-8 sequence.
std::vector<std::string> split_into_pieces(const std::string& text, std::size_t code_points_per_piece);

// Tokens as the front end estimates them (letters 0.25, other ASCII 0.5, the rest 1.5 per
// UTF-16 unit); used to honour `max_tokens`.
double estimate_tokens(const std::string& utf8);

class OfflineResponder : public ReplySource {
public:
  OfflineResponder(std::chrono::milliseconds pace, const std::atomic<bool>& stopping)
      : pace_(pace), stopping_(stopping) {}
  Result<std::unique_ptr<ReplyStream>> open(const CompletionRequest& request) override;

private:
  std::chrono::milliseconds pace_;
  const std::atomic<bool>& stopping_;
};

// Sleeps in short steps so a shutdown never waits for a long pause; false when stopping.
bool pause_unless_stopping(std::chrono::milliseconds duration, const std::atomic<bool>& stopping);

}  // namespace quorvel::services
