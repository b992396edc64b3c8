// "/chat/admin/updateChatAssistantsAvatar": puts back the picture of every published agent
// whose avatar is missing from the object store: from the seed folder when it is there, else a
// plain badge drawn for it. Only accounts named in QUORVEL_ADMIN_USERS may call it.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "chat/avatar_png.hpp"
#include "chat/catalog/catalog.hpp"
#include "chat/context.hpp"
#include "core/envelope.hpp"
#include "core/object_paths.hpp"
#include "objects/object_store.hpp"

namespace quorvel::services {

namespace {

namespace fs = std::filesystem;

bool is_admin(const ServiceContext& ctx, const std::string& username) {
  const auto& admins = ctx.settings.admin_users;
  return std::find(admins.begin(), admins.end(), username) != admins.end();
}

void update_avatars(ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
  auto user = authenticate(ctx, req);
  if (!user) return send_error(res, user.error());
  if (!is_admin(ctx, user.value().username)) {
    return send_error(res, {ErrorKind::Forbidden, "this account may not administer agents"});
  }
  const auto root = object_store_root(ctx.settings.data_dir);
  int copied = 0, drawn = 0, present = 0;
  for (const auto& agent : ctx.catalog.agents()) {
    if (!agent.contains("avatar") || !agent["avatar"].is_string()) continue;
    // Emoji avatars and outside URLs are not objects of ours.
    auto path = check_object_path(agent["avatar"].get<std::string>());
    if (!path || path.value().find('/') == std::string::npos || path.value().find(':') != std::string::npos) continue;
    const auto target = root / path.value();
    std::error_code ec;
    if (fs::exists(target, ec)) {
      ++present;
      continue;
    }
    fs::create_directories(target.parent_path(), ec);
    const auto scratch = target.string() + ".part";
    const auto seeded = fs::path(ctx.settings.seed_dir) / path.value();
    if (fs::is_regular_file(seeded, ec) && fs::copy_file(seeded, scratch, fs::copy_options::overwrite_existing, ec)) {
      ++copied;
    } else if (object_media_type(path.value()) == "image/png") {
      std::ofstream(scratch, std::ios::binary | std::ios::trunc) << avatar_png(agent.value("id", path.value()));
      ++drawn;
    } else {
      continue;
    }
    fs::rename(scratch, target, ec);
  }
  send_ok(res, {{"present", present}, {"copied", copied}, {"drawn", drawn}});
}

}  // namespace

void add_agent_admin_routes(httplib::Server& server, ServiceContext& ctx) {
  server.Post(std::string(kChatPrefix) + "/chat/admin/updateChatAssistantsAvatar",
              [&ctx](const httplib::Request& req, httplib::Response& res) { update_avatars(ctx, req, res); });
}

}  // namespace quorvel::services
