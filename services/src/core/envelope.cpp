#include "core/envelope.hpp"

namespace quorvel::services {

namespace {
constexpr const char* kJsonType = "application/json; charset=utf-8";
}

void send_ok(httplib::Response& res, nlohmann::ordered_json result) {
  const nlohmann::ordered_json body{{"success", true}, {"code", 200}, {"message", "ok"}, {"result", std::move(result)}};
  res.status = 200;
  // Stored records may hold text that is not valid UTF-8; replacing it keeps the answer
  // readable instead of failing the whole list.
  res.set_content(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), kJsonType);
}

void send_error(httplib::Response& res, const Error& error) {
  const auto info = error_info(error.kind);
  const nlohmann::ordered_json body{
      {"success", false}, {"code", info.status}, {"message", error_text(error)}, {"result", nullptr}};
  res.status = info.status;
  if (error.kind == ErrorKind::Busy) res.set_header("Retry-After", "1");
  res.set_content(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), kJsonType);
}

}  // namespace quorvel::services
