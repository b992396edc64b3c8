/*
 * Forwards requests to a second inpainting server and turns transport failures into Error values.
 * The constructor splits the base URL into an origin to connect to and a prefix put before the
 * request path. get and post refuse when the origin is empty, otherwise they send through a new
 * client and hand the result to answer_of. get_json builds on get and folds its failures into an
 * empty optional.
 */
#include "inpaint/inpaint_upstream.hpp"

#include "core/json_input.hpp"

namespace quorvel::services::inpaint {

InpaintUpstream::InpaintUpstream(std::string url, std::chrono::seconds timeout) : timeout_(timeout) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  const auto scheme_end = url.find("://");
  const auto path_start = scheme_end == std::string::npos ? std::string::npos : url.find('/', scheme_end + 3);
  origin_ = url.substr(0, path_start);
  prefix_ = path_start == std::string::npos ? "" : url.substr(path_start);
}

httplib::Client InpaintUpstream::client() const {
  httplib::Client c(origin_);
  c.set_connection_timeout(std::chrono::seconds(5));
  c.set_read_timeout(timeout_);
  c.set_write_timeout(timeout_);
  return c;
}

Result<UpstreamAnswer> InpaintUpstream::answer_of(httplib::Result result) const {
  if (!result) {
    const bool timed_out = result.error() == httplib::Error::Read || result.error() == httplib::Error::Write;
    return Error{ErrorKind::Upstream, timed_out ? "the inpainting upstream did not answer within " +
                                                      std::to_string(timeout_.count()) + " s"
                                                : "the inpainting upstream cannot be reached (" +
                                                      httplib::to_string(result.error()) + ")"};
  }
  // An HTTP error status is still an answer: a 500 reaches the caller here with its body, and only
  // a missing response becomes an Error.
  return UpstreamAnswer{result->status, result->get_header_value("Content-Type"), result->body,
                        result->get_header_value("X-Seed")};
}

Result<UpstreamAnswer> InpaintUpstream::get(const std::string& path) const {
  if (!configured()) return Error{ErrorKind::Unavailable, "no inpainting upstream is configured"};
  return answer_of(client().Get(prefix_ + "/api/v1" + path));
}

Result<UpstreamAnswer> InpaintUpstream::post(const std::string& path, const std::string& body,
                                             const std::string& content_type) const {
  if (!configured()) return Error{ErrorKind::Unavailable, "no inpainting upstream is configured"};
  return answer_of(client().Post(prefix_ + "/api/v1" + path, body, content_type));
}

std::optional<nlohmann::json> InpaintUpstream::get_json(const std::string& path) const {
  if (!configured()) return std::nullopt;
  auto answer = get(path);
  if (!answer || answer.value().status != 200) return std::nullopt;
  auto parsed = parse_json_within_limits<nlohmann::json>(answer.value().body);
  if (!parsed) return std::nullopt;
  return std::move(parsed.value());
}

}  // namespace quorvel::services::inpaint
