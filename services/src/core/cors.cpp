/*
 * Keeps a set of allowed origins and applies it to an HTTP server in two places. The OPTIONS
 * handler answers preflights, and the post-routing handler then adds the origin headers to
 * answers, those of preflights included. Both lambdas capture `this`, so the policy must outlive
 * the server, and an origin added while it runs counts from the next request on.
 */
#include "core/cors.hpp"

#include "core/envelope.hpp"

namespace quorvel::services {

namespace {

constexpr const char* kAllowedHeaders =
    "Content-Type, Accept, X-Access-Token, Authorization, api-key, X-Quorvel-Test-Mode, Cache-Control, X-Share-Delete-Key";
constexpr const char* kAllowedMethods = "GET, HEAD, POST, PUT, DELETE, OPTIONS";

}  // namespace

CorsPolicy::CorsPolicy(const std::vector<std::string>& extra_origins)
    : origins_{"quorvel://localhost", "http://localhost:3003", "http://127.0.0.1:3003"} {
  origins_.insert(extra_origins.begin(), extra_origins.end());
}

void CorsPolicy::allow(std::string origin) {
  std::lock_guard lock(mutex_);
  origins_.insert(std::move(origin));
}

bool CorsPolicy::allows(const std::string& origin) const {
  std::lock_guard lock(mutex_);
  return origins_.count(origin) > 0;
}

void CorsPolicy::install(httplib::Server& server) {
  server.Options(".*", [this](const httplib::Request& req, httplib::Response& res) {
    const auto origin = req.get_header_value("Origin");
    if (!allows(origin)) {
      send_error(res, {ErrorKind::Forbidden, "origin '" + origin + "' may not call this service"});
      return;
    }
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", kAllowedMethods);
    res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
    res.set_header("Access-Control-Max-Age", "600");
  });
  server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Set for refused origins as well, so that a cache does not hand an answer made for one origin
    // to another.
    res.set_header("Vary", "Origin");
    const auto origin = req.get_header_value("Origin");
    if (!origin.empty() && allows(origin)) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Expose-Headers", "Content-Type, Content-Length, X-Seed");
    }
  });
}

}  // namespace quorvel::services
