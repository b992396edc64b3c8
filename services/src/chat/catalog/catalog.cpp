/*
 * Turns catalog text into a checked list of agents and, from that same list, the response body, so
 * the two agree and the body is serialised a single time.
 */
#include "chat/catalog/catalog.hpp"

#include "chat/catalog/embedded_catalog.hpp"

namespace quorvel::services {

Result<Catalog> Catalog::parse(std::string_view text) {
  // With exceptions switched off, a syntax error comes back as a discarded value, which must be
  // tested before anything else.
  auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return Error{ErrorKind::MalformedJson, "the agent catalog"};
  if (!parsed.is_array()) return Error{ErrorKind::WrongType, "the agent catalog must be a JSON array"};
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const auto& agent = parsed[i];
    if (!agent.is_object() || !agent.contains("id") || !agent["id"].is_string() || !agent.contains("name") ||
        !agent["name"].is_string()) {
      return Error{ErrorKind::InvalidValue,
                   "agent " + std::to_string(i) + " of the catalog needs a string 'id' and a string 'name'"};
    }
  }
  Catalog catalog;
  catalog.agents_ = std::move(parsed);
  // Built from the stored member because `parsed` has been moved from by now; the envelope holds
  // its own copy of the list.
  const nlohmann::ordered_json envelope{{"success", true}, {"code", 200}, {"message", "ok"}, {"result", catalog.agents_}};
  catalog.envelope_ = envelope.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return catalog;
}

std::string_view Catalog::embedded_text() { return {reinterpret_cast<const char*>(kEmbeddedCatalog), kEmbeddedCatalogSize}; }

}  // namespace quorvel::services
