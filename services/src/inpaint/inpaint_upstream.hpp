// Relay to a real inpainting server of the same interface, for the models and plugins this
// service cannot run itself. Every call has a time limit, so a stalled upstream becomes an
// error answer instead of a hung editor.
#pragma once

#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace quorvel::services::inpaint {

struct UpstreamAnswer {
  int status = 0;
  std::string content_type;
  std::string body;
  std::string seed;  // the "X-Seed" header, when present
};

class InpaintUpstream {
public:
  // `url` is the upstream's base (scheme, host, port and an optional path before "/api/v1").
  InpaintUpstream(std::string url, std::chrono::seconds timeout);

  bool configured() const { return !origin_.empty(); }

  // GET or POST "/api/v1" + path; an Error when it cannot be reached or does not answer in time.
  Result<UpstreamAnswer> get(const std::string& path) const;
  Result<UpstreamAnswer> post(const std::string& path, const std::string& body, const std::string& content_type) const;

  // The JSON answer of a GET, or nothing when the upstream is absent, down or answers badly.
  std::optional<nlohmann::json> get_json(const std::string& path) const;

private:
  httplib::Client client() const;
  Result<UpstreamAnswer> answer_of(httplib::Result result) const;
  std::string origin_;
  std::string prefix_;
  std::chrono::seconds timeout_;
};

}  // namespace quorvel::services::inpaint
