// Where the text of a reply comes from: the built-in offline responder or an upstream model.
// The completion paths pull pieces one by one, so a slow source never blocks more than the
// one connection it serves.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "chat/completion/completion_request.hpp"
#include "core/result.hpp"

namespace quorvel::services {

struct ReplyPiece {
  std::string text;
};
struct ReplyEnd {};

// A piece, the end, or an Error (the source failed midway).
using ReplyEvent = std::variant<ReplyPiece, ReplyEnd, Error>;

class ReplyStream {
public:
  virtual ~ReplyStream() = default;
  // Blocks until the next piece, the end or a failure.
  virtual ReplyEvent next() = 0;
};

class ReplySource {
public:
  virtual ~ReplySource() = default;
  // Starts a reply; an Error when the source refuses before sending anything.
  virtual Result<std::unique_ptr<ReplyStream>> open(const CompletionRequest& request) = 0;
};

}  // namespace quorvel::services
