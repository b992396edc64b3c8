/*
 * Turns away requests whose body is chunked or compressed, going by the headers alone, before
 * routing. The check can be called directly or run as the server's pre-routing handler.
 */
#include "core/body_limits.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace quorvel::services {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

// True means an answer has been written and the caller must stop handling the request. Chunking is
// tested first, so a chunked gzip body gets the length error. A missing header reads as "" and
// matches nothing.
bool refused_unbounded_body(const httplib::Request& req, httplib::Response& res, const ErrorSender& send) {
  const auto transfer = lower(req.get_header_value("Transfer-Encoding"));
  const auto encoding = lower(req.get_header_value("Content-Encoding"));
  if (transfer.find("chunked") != std::string::npos) {
    send(res, {ErrorKind::LengthRequired, "a request body must state its length; chunked bodies are not accepted"});
  } else if (encoding.find("gzip") != std::string::npos || encoding.find("deflate") != std::string::npos ||
             encoding.find("br") != std::string::npos) {
    send(res, {ErrorKind::UnsupportedEncoding, "compressed request bodies (" + encoding + ") are not accepted"});
  } else {
    return false;
  }
  // The body was not read: the connection cannot carry another request.
  res.set_header("Connection", "close");
  return true;
}

// The server keeps a single pre-routing handler, so this replaces one set earlier.
void refuse_unbounded_bodies(httplib::Server& server, ErrorSender send) {
  server.set_pre_routing_handler([send = std::move(send)](const httplib::Request& req, httplib::Response& res) {
    return refused_unbounded_body(req, res, send) ? httplib::Server::HandlerResponse::Handled
                                                  : httplib::Server::HandlerResponse::Unhandled;
  });
}

}  // namespace quorvel::services
