// The published agents at "/public/agents", no sign-in needed.
#include "chat/catalog/catalog.hpp"
#include "chat/context.hpp"

namespace quorvel::services {

void add_public_agent_routes(httplib::Server& server, ServiceContext& ctx) {
  server.Get(std::string(kChatPrefix) + "/public/agents", [&ctx](const httplib::Request&, httplib::Response& res) {
    res.set_content(ctx.catalog.envelope(), "application/json; charset=utf-8");
  });
}

}  // namespace quorvel::services
