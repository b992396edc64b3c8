/*
 * Decides from the headers whether a request may reach the routes, and adds the CORS headers
 * browsers need to read the answers. Before routing, the Host, the Origin and the body's
 * Content-Type are checked in that order, then unbounded bodies are refused; after routing,
 * allowed origins are echoed back. Configured and received hosts go through the same parser, so
 * they compare in one form: lower case, IPv6 without brackets, port 0 for "no port". Allowed
 * origins can grow later and are guarded by a mutex, while the host sets are filled in the
 * constructor.
 */
#include "core/caller_guard.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/envelope.hpp"

namespace quorvel::services {

namespace {

constexpr const char* kAllowedHeaders =
    "Content-Type, Accept, X-Access-Token, Authorization, api-key, X-Quorvel-Test-Mode, Cache-Control, X-Share-Delete-Key";
constexpr const char* kAllowedMethods = "GET, HEAD, POST, PUT, DELETE, OPTIONS";

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// At most five digits, so the number fits an int before the range check. "80a" fails because
// parsing stops early, and 0 is refused because it stands for "no port". `port` may be overwritten
// even on failure; callers then drop the whole result.
bool valid_port(std::string_view digits, int& port) {
  if (digits.empty() || digits.size() > 5) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  return ec == std::errc{} && end == digits.data() + digits.size() && port > 0 && port <= 65535;
}

// Letters, digits, '-', '.' and '_' (seen in container names); no '@', '/', or spaces that would
// let one name pass for another.
bool valid_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_';
  });
}

bool valid_ipv6(std::string_view address) {
  return !address.empty() && std::all_of(address.begin(), address.end(), [](unsigned char c) {
    return std::isxdigit(c) || c == ':' || c == '.';
  });
}

// The brackets keep the address's colons apart from the port: "::1" with 8080 becomes
// "[::1]:8080". Stored entries and lookups must both be built here to match.
std::string host_key(const HostAndPort& host) {
  const auto name = host.name.find(':') != std::string::npos ? "[" + host.name + "]" : host.name;
  return name + ":" + std::to_string(host.port);
}

// Any Transfer-Encoding counts as a body, since its length is unknown. A Content-Length of "0" or
// "000" does not.
bool has_body(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding")) return true;
  const auto length = req.get_header_value("Content-Length");
  return !length.empty() && length.find_first_not_of('0') != std::string::npos;
}

bool is_form_type(std::string_view content_type) {
  const auto type = lower(trim(content_type.substr(0, content_type.find(';'))));
  return type == "multipart/form-data";
}

}  // namespace

std::string origin_of(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return "";
  const auto scheme = lower(url.substr(0, scheme_end));
  auto rest = url.substr(scheme_end + 3);
  const auto authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return "";  // user info: not an origin anyone sends
  auto host = parse_host(authority);
  if (!host || host->name.empty()) return "";
  if ((scheme == "http" && host->port == 80) || (scheme == "https" && host->port == 443)) host->port = 0;
  const auto name = host->name.find(':') != std::string::npos ? "[" + host->name + "]" : host->name;
  return scheme + "://" + name + (host->port ? ":" + std::to_string(host->port) : "");
}

bool is_json_type(std::string_view content_type) {
  return lower(trim(content_type.substr(0, content_type.find(';')))) == "application/json";
}

// An IPv6 address must be in brackets. A bare "::1" splits at its first colon, leaving an empty
// name, and is refused.
std::optional<HostAndPort> parse_host(std::string_view host) {
  HostAndPort out;
  std::string_view port_text;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const auto address = host.substr(1, close - 1);
    if (!valid_ipv6(address)) return std::nullopt;
    out.name = lower(address);
    const auto after = host.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port_text = after.substr(1);
      if (!valid_port(port_text, out.port)) return std::nullopt;
    }
    return out;
  }
  // Splitting at the first colon also rejects "a:1:2", as "1:2" is no valid port.
  const auto colon = host.find(':');
  const auto name = host.substr(0, colon);
  if (!valid_name(name)) return std::nullopt;
  out.name = lower(name);
  if (colon != std::string_view::npos && !valid_port(host.substr(colon + 1), out.port)) return std::nullopt;
  return out;
}

// Entries that do not parse are skipped. A host without a port is accepted on the listener's own
// port, while "proxy.example:8443" is accepted for that port only, whatever port the server
// listens on.
CallerGuard::CallerGuard(const std::vector<std::string>& origins, const std::vector<std::string>& host_names)
    : origins_{"quorvel://localhost"}, names_{"127.0.0.1", "localhost", "::1"} {
  for (const auto& origin : origins) {
    if (const auto normal = origin_of(origin); !normal.empty()) origins_.insert(normal);
  }
  for (const auto& entry : host_names) {
    const auto host = parse_host(entry);
    if (!host) continue;
    if (host->port == 0) {
      names_.insert(host->name);
    } else {
      name_ports_.insert(host_key(*host));
    }
  }
}

void CallerGuard::allow_origin(const std::string& origin) {
  std::lock_guard lock(mutex_);
  if (const auto normal = origin_of(origin); !normal.empty()) origins_.insert(normal);
}

// Compares the header as received, without normalizing it, so a match relies on the sender using
// the stored form.
bool CallerGuard::allows_origin(std::string_view origin) const {
  std::lock_guard lock(mutex_);
  return origins_.find(origin) != origins_.end();
}

bool CallerGuard::allows_host(std::string_view host_header, int listener_port) const {
  auto host = parse_host(host_header);
  if (!host) return false;
  // The name is what a rebinding page cannot fake; some clients (Boost.Beast's) leave the
  // port out, so a bare allowed name counts too.
  if (names_.count(host->name) > 0 && (host->port == 0 || host->port == listener_port)) return true;
  // A Host header without a port means port 80 in HTTP, so an entry "proxy.example:80" matches a
  // plain "proxy.example".
  if (host->port == 0) host->port = 80;
  return name_ports_.count(host_key(*host)) > 0;
}

// The first failing test decides the error. A missing Host is refused, but an empty Origin passes,
// because clients other than browsers often send none.
Status CallerGuard::check(std::string_view origin, std::optional<std::string_view> host, int listener_port,
                          bool body, std::string_view content_type, BodyRule rule) const {
  if (!host || !allows_host(*host, listener_port)) {
    return Error{ErrorKind::Forbidden, "this service answers only at 127.0.0.1 or localhost on its own port"};
  }
  if (!origin.empty() && !allows_origin(origin)) {
    return Error{ErrorKind::Forbidden, "pages of this origin may not call this service"};
  }
  // A page on another origin cannot send application/json without a preflight, which forms and
  // plain text do not need.
  if (body && rule != BodyRule::Any && !is_json_type(content_type) &&
      !(rule == BodyRule::JsonOrForm && is_form_type(content_type))) {
    return Error{ErrorKind::UnsupportedMediaType, "the Content-Type must be application/json"};
  }
  return done();
}

// The handlers capture `this`, so the guard must outlive the server. They take the server's
// pre-routing and post-routing slots, replacing handlers set before, which is why the unbounded
// body check is chained here.
void CallerGuard::install(httplib::Server& server, BodyRule rule, ErrorSender send, std::vector<std::string> text_paths) {
  server.set_pre_routing_handler([this, rule, send = std::move(send), text_paths = std::move(text_paths)](
                                     const httplib::Request& req, httplib::Response& res) {
    // Paths must match exactly. A listed path is freed from the Content-Type rule only; its Host
    // and Origin are still checked.
    const bool text_path = std::find(text_paths.begin(), text_paths.end(), req.path) != text_paths.end();
    const auto body_rule = text_path ? BodyRule::Any : rule;
    // Keeps a local string alive for the view that `check` receives.
    const auto host = req.has_header("Host") ? std::optional<std::string>(req.get_header_value("Host")) : std::nullopt;
    auto checked = check(req.get_header_value("Origin"), host, req.local_port, has_body(req) && req.method != "OPTIONS",
                         req.get_header_value("Content-Type"), body_rule);
    if (checked) {
      return refused_unbounded_body(req, res, send) ? httplib::Server::HandlerResponse::Handled
                                                    : httplib::Server::HandlerResponse::Unhandled;
    }
    send(res, checked.error());
    // The body is left unread, so the connection cannot carry another request.
    res.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  });
  // Only allowed origins get this far (see above), so a preflight here is always answered.
  server.Options(".*", [](const httplib::Request& req, httplib::Response& res) {
    // An empty Origin passes `check`, so an OPTIONS request without one is first refused here.
    if (req.get_header_value("Origin").empty()) {
      send_error(res, {ErrorKind::Forbidden, "a preflight names its origin"});
      return;
    }
    // Access-Control-Allow-Origin is not set here; the post-routing handler below adds it.
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", kAllowedMethods);
    res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
    res.set_header("Access-Control-Max-Age", "600");
  });
  server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Set whether or not the origin is allowed, so that a cache does not hand an answer made for
    // one origin to another.
    res.set_header("Vary", "Origin");
    const auto origin = req.get_header_value("Origin");
    if (!origin.empty() && allows_origin(origin)) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Expose-Headers", "Content-Type, Content-Length, X-Seed");
    }
  });
}

}  // namespace quorvel::services
