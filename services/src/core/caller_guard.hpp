// Who may call the local services. They listen on 127.0.0.1 on every user's desktop, so any
// web page in the user's browser can send them requests, and a page whose host name resolves
// to 127.0.0.1 (DNS rebinding) could even read the answers. Three checks keep such pages out,
// while programs that send no Origin (the host, tests, curl) pass as before:
// - an Origin header must name one of the product's own pages;
// - the Host header must name the listener (127.0.0.1, localhost or [::1] on its port, or a
//   configured name), which is what a rebinding page cannot fake;
// - a JSON body must say so in its Content-Type, so no "simple" cross-site form or text/plain
//   request (sent without a preflight) reaches a JSON handler.
// The CORS headers for the allowed origins are answered here too.
#pragma once

#include <httplib.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/body_limits.hpp"
#include "core/result.hpp"

namespace quorvel::services {

// "scheme://host[:port]" of an absolute URL, scheme and host lower-cased, a default port
// (80 for http, 443 for https) dropped; "" when `url` has no scheme or host.
std::string origin_of(std::string_view url);

// The value names JSON: "application/json" in any case, optionally with parameters.
bool is_json_type(std::string_view content_type);

struct HostAndPort {
  std::string name;  // lower-cased; an IPv6 address without its brackets
  int port = 0;      // 0 when the header names none
};

// A Host header's name and port; nullopt when it is malformed.
std::optional<HostAndPort> parse_host(std::string_view host);

// What a listener takes as a request body.
enum class BodyRule {
  Any,          // files (the object store) or none (the UI server)
  Json,         // JSON only
  JsonOrForm,   // JSON, or multipart/form-data for picture uploads
};

class CallerGuard {
public:
  // `origins` are allowed besides "quorvel://localhost" (the host's pages); `host_names` are
  // names the listeners are also reached by besides 127.0.0.1, localhost and [::1]: a bare
  // name counts on every listener's port, "name:port" on that port only.
  CallerGuard(const std::vector<std::string>& origins, const std::vector<std::string>& host_names);

  // Adds an origin once it is known (the UI server's, after it has picked its port).
  void allow_origin(const std::string& origin);
  bool allows_origin(std::string_view origin) const;
  bool allows_host(std::string_view host_header, int listener_port) const;

  // Done when a request with these headers may reach the handlers; else the error to answer.
  // `origin` and `content_type` are "" when the request has no such header.
  Status check(std::string_view origin, std::optional<std::string_view> host, int listener_port,
               bool has_body, std::string_view content_type, BodyRule rule) const;

  // Checks every request on `server` before it is routed (and before its body is read),
  // answers preflights of allowed origins and adds the CORS headers to their answers.
  // `text_paths` take a plain-text body besides JSON (their callers send a token header,
  // which no cross-site simple request can carry). Bodies the HTTP library cannot bound are
  // refused here too (the server has one pre-routing handler); `send` answers every refusal.
  void install(httplib::Server& server, BodyRule rule, ErrorSender send, std::vector<std::string> text_paths = {});

private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> origins_;
  std::set<std::string, std::less<>> names_;       // any port
  std::set<std::string, std::less<>> name_ports_;  // "name:port"
};

}  // namespace quorvel::services
