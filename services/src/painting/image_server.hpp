// A user-run image server with the Stable Diffusion web UI API, to which the painting proxy
// forwards when one is configured. Every answer must be JSON; a refusal, a stall past the
// time-out, a broken connection or an answer that is not JSON becomes an Error.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace quorvel::services {

class ImageServer {
public:
  // `url` is "http://host:port" with an optional path prefix; `stopping` ends a wait early
  // when the services shut down.
  ImageServer(const std::string& url, std::chrono::seconds timeout, const std::atomic<bool>& stopping);

  // GET (empty body) or POST of a JSON body to `path` (e.g. "/sdapi/v1/txt2img").
  Result<nlohmann::ordered_json> call(const std::string& method, const std::string& path,
                                      const std::string& body = {}) const;

private:
  std::string origin_;
  std::string path_prefix_;
  std::chrono::seconds timeout_;
  const std::atomic<bool>& stopping_;
};

}  // namespace quorvel::services
