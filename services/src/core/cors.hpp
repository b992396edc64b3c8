// Cross-origin rules shared by the chat service and the object store: the host's page
// origin, the UI server's own origin, the front-end dev server and any configured extras.
#pragma once

#include <httplib.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quorvel::services {

class CorsPolicy {
public:
  explicit CorsPolicy(const std::vector<std::string>& extra_origins);

  // Adds an origin once it is known (the UI server's, after it has picked its port).
  void allow(std::string origin);
  bool allows(const std::string& origin) const;

  // Answers every OPTIONS request (preflight) on `server` and adds the CORS headers to every
  // answer whose request carries an allowed Origin.
  void install(httplib::Server& server);

private:
  mutable std::mutex mutex_;
  std::set<std::string> origins_;
};

}  // namespace quorvel::services
