/*
 * Sends one HTTP request per call to the image server and turns the answer into parsed JSON or an
 * Error. The constructor splits the configured URL into the origin the client connects to and a
 * prefix put before every path. A call runs its request on a second thread while the calling
 * thread polls both the future and the shared stopping flag.
 */
#include "painting/image_server.hpp"

#include <httplib.h>

#include <future>
#include <memory>

#include "core/json_input.hpp"

namespace quorvel::services {

namespace {
constexpr std::size_t kQuotedBody = 300;
}

ImageServer::ImageServer(const std::string& url, std::chrono::seconds timeout, const std::atomic<bool>& stopping)
    : timeout_(timeout), stopping_(stopping) {
  const auto scheme_end = url.find("://");
  const auto path_start = scheme_end == std::string::npos ? std::string::npos : url.find('/', scheme_end + 3);
  origin_ = url.substr(0, path_start);
  path_prefix_ = path_start == std::string::npos ? std::string() : url.substr(path_start);
}

Result<nlohmann::ordered_json> ImageServer::call(const std::string& method, const std::string& path,
                                                 const std::string& body) const {
  auto client = std::make_shared<httplib::Client>(origin_);
  client->set_connection_timeout(10);
  client->set_read_timeout(timeout_);
  client->set_write_timeout(timeout_);
  const auto target = path_prefix_ + path;
  // The request runs on its own thread so that a shutdown need not wait for a slow server.
  auto answer = std::async(std::launch::async, [client, method, target, body] {
    // Any method other than GET is sent as a POST.
    return method == "GET" ? client->Get(target) : client->Post(target, body, "application/json");
  });
  const auto started = std::chrono::steady_clock::now();
  while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (stopping_.load()) {
      // Stopping the client breaks the request off, so the wait below for its thread ends soon.
      client->stop();
      answer.wait();
      return Error{ErrorKind::Unavailable, "the service is stopping"};
    }
  }
  const auto result = answer.get();
  // No result means no HTTP answer arrived; with a 60 s time-out, a failure after 59.8 s or more
  // counts as a time-out, an earlier one as unreachable.
  if (!result) {
    // The socket's own wait can end a hair before the clock here says the time is up.
    if (std::chrono::steady_clock::now() - started + std::chrono::milliseconds(200) >= timeout_) {
      return Error{ErrorKind::UpstreamTimeout,
                   "the image server sent no answer within " + std::to_string(timeout_.count()) + " s"};
    }
    return Error{ErrorKind::Upstream, "cannot reach the image server (" + httplib::to_string(result.error()) + ")"};
  }
  if (result->status != 200) {
    return Error{ErrorKind::Upstream, "the image server answered HTTP " + std::to_string(result->status) + ": " +
                                          result->body.substr(0, kQuotedBody)};
  }
  auto parsed = parse_json_within_limits<nlohmann::ordered_json>(result->body);
  if (!parsed) {
    return Error{ErrorKind::Upstream, "the image server's answer is not JSON within the limits (" +
                                          (parsed.error().detail.empty() ? "malformed" : parsed.error().detail) + ")"};
  }
  return parsed;
}

}  // namespace quorvel::services
