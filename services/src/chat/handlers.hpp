// Small pieces the path modules share: running a handler only for a signed-in user, and
// turning stored JSON rows back into a list.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat/context.hpp"
#include "core/envelope.hpp"

namespace quorvel::services {

using SignedInHandler = void (*)(ServiceContext&, const AuthUser&, const httplib::Request&, httplib::Response&);

// The handler runs only with the request's signed-in user; others get the 401 envelope.
inline auto signed_in(ServiceContext& ctx, SignedInHandler handler) {
  return [&ctx, handler](const httplib::Request& req, httplib::Response& res) {
    auto user = authenticate(ctx, req);
    if (!user) return send_error(res, user.error());
    handler(ctx, user.value(), req, res);
  };
}

// Stored bodies are our own JSON; a row that no longer parses is skipped rather than failing
// the whole list.
inline nlohmann::ordered_json parse_rows(const std::vector<std::string>& rows) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& row : rows) {
    auto parsed = nlohmann::ordered_json::parse(row, nullptr, false);
    if (!parsed.is_discarded()) list.push_back(std::move(parsed));
  }
  return list;
}

// A record as it is stored: compact JSON, invalid UTF-8 replaced.
inline std::string stored_form(const nlohmann::ordered_json& record) {
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace quorvel::services
