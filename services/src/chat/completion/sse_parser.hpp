// Incremental Server-Sent Events reader for upstream answers: bytes in, the data of each
// complete event out (several "data" lines joined by line feeds).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvel::services {

class SseParser {
public:
  // `on_event` gets each event's data; returning false stops further events.
  explicit SseParser(std::function<bool(const std::string& data)> on_event) : on_event_(std::move(on_event)) {}

  // False once `on_event` asked to stop.
  bool feed(std::string_view bytes);
  // Dispatches a last event that was not followed by a blank line.
  bool finish();

private:
  bool line(std::string_view text);
  bool dispatch();

  std::function<bool(const std::string&)> on_event_;
  std::string buffer_;
  std::string data_;
  bool has_data_ = false;
  bool stopped_ = false;
  bool after_cr_ = false;
};

}  // namespace quorvel::services
