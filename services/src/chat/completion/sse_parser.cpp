/*
 * Splits incoming bytes into lines, gathers their data fields and hands each event to the callback
 * when a blank line arrives. Partial lines, gathered data and the CR flag live in members, so an
 * event may be cut anywhere between two feed calls. finish comes once, after the last bytes.
 */
#include "chat/completion/sse_parser.hpp"

namespace quorvel::services {

bool SseParser::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (stopped_) return false;
    if (c == '\n' && after_cr_) {  // the LF of a CR LF pair ends nothing new
      after_cr_ = false;
      continue;
    }
    // Kept across calls: a chunk ending in CR may be followed by one starting with LF.
    after_cr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      const bool go_on = line(buffer_);
      buffer_.clear();
      if (!go_on) return false;
    } else {
      buffer_ += c;
    }
  }
  return !stopped_;
}

bool SseParser::finish() {
  if (!buffer_.empty()) {
    line(buffer_);
    buffer_.clear();
  }
  return stopped_ ? false : dispatch();
}

bool SseParser::line(std::string_view text) {
  if (text.empty()) return dispatch();
  if (text.front() == ':') return true;  // comment
  const auto colon = text.find(':');
  const auto field = text.substr(0, colon);
  auto value = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (field == "data") {
    if (has_data_) data_ += '\n';
    data_.append(value);
    has_data_ = true;
  }
  return true;
}

bool SseParser::dispatch() {
  // The flag decides, not an empty data_: a bare "data:" line still yields an event with empty
  // text.
  if (!has_data_) return true;
  const std::string data = std::move(data_);
  data_.clear();
  has_data_ = false;
  if (!on_event_(data)) stopped_ = true;
  return !stopped_;
}

}  // namespace quorvel::services
