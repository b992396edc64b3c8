// The updater's way to the network, behind a seam so tests can point it at a local server.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::updater {

struct HttpResponse {
  long status = 0;     // 0 when no answer arrived
  std::string body;
  std::string error;   // transport failure (no connection, timeout, too large)
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse get(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
                           std::size_t max_body_bytes) = 0;
};

// libcurl: follows redirects, gives up after `timeout_seconds` or when `*cancel` turns true.
class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(long timeout_seconds = 300, const std::atomic<bool>* cancel = nullptr)
      : timeout_seconds_(timeout_seconds), cancel_(cancel) {}
  HttpResponse get(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
                   std::size_t max_body_bytes) override;

 private:
  long timeout_seconds_;
  const std::atomic<bool>* cancel_;
};

}  // namespace quorvel::updater
