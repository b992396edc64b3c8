// The published agents, from the catalog snapshot embedded at build time (or a file named by
// a setting). Loaded once at start; a malformed catalog stops the start with a clear error.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace quorvel::services {

class Catalog {
public:
  // Requires a JSON array of objects, each with a string `id` and `name`.
  static Result<Catalog> parse(std::string_view text);
  // The snapshot compiled into the executable.
  static std::string_view embedded_text();

  const nlohmann::ordered_json& agents() const { return agents_; }
  // The "/public/agents" answer, rendered once.
  const std::string& envelope() const { return envelope_; }

private:
  nlohmann::ordered_json agents_;
  std::string envelope_;
};

}  // namespace quorvel::services
