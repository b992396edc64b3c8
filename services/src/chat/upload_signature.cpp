// "/storage/getPostUrlSignature": the body is the object path as plain text ("upload/a.pdf");
// the answer's `result.url` is a pre-signed PUT URL for that name inside the user's own
// folder, and `result.path` the object path it writes. Clients keep naming the file by the
// path they asked for; the document paths resolve it the same way for the same user.
#include "chat/context.hpp"
#include "core/envelope.hpp"
#include "core/object_paths.hpp"
#include "core/object_signer.hpp"
#include "storage/object_grants.hpp"

namespace quorvel::services {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The body is the path as plain text; a client that sends it with a JSON content type may
// have quoted it as a JSON string, which is accepted too.
std::string requested_path(const std::string& body) {
  const auto text = trimmed(body);
  if (!text.empty() && text.front() == '"') {
    auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_string()) return parsed.get<std::string>();
  }
  return std::string(text);
}

void sign_upload(ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
  auto user = authenticate(ctx, req);
  if (!user) return send_error(res, user.error());
  auto path = check_object_path(requested_path(req.body));
  if (!path) return send_error(res, path.error());
  if (!is_writable_object_path(path.value())) {
    return send_error(res, {ErrorKind::Forbidden, "uploads may only go to the 'upload' folder"});
  }
  const auto stored = in_user_folder(path.value(), ctx.signer.user_folder(user.value().id));
  if (auto checked = check_object_path(stored); !checked) return send_error(res, checked.error());
  const auto now = ctx.clock.now_seconds();
  ObjectGrants grants(ctx.db);
  if (auto granted = grants.grant(stored, user.value().id, now); !granted) return send_error(res, granted.error());
  const auto expires = now + ctx.settings.signed_url_lifetime.count();
  send_ok(res, {{"url", ctx.signer.signed_url(ctx.object_store_origin(), stored, expires)},
                {"path", stored},
                {"expiresAt", expires * 1000}});
}

}  // namespace

void add_upload_signature_routes(httplib::Server& server, ServiceContext& ctx) {
  server.Post(std::string(kChatPrefix) + "/storage/getPostUrlSignature",
              [&ctx](const httplib::Request& req, httplib::Response& res) { sign_upload(ctx, req, res); });
}

}  // namespace quorvel::services
