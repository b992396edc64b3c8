// Request bodies of the JSON routes: the nesting guard and the field readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json_input.hpp"

using namespace quorvel::services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto parsed = parse_json_object(body);
  if (!parsed) return 0;
  const auto& object = parsed.value();
  (void)required_string(object, "username");
  (void)required_id(object, "id");
  (void)optional_number(object, "temperature");
  (void)optional_integer(object, "page");
  (void)optional_bool(object, "stream");
  // What the services do with a body they accepted: store it and send it back.
  (void)object.dump();
  return 0;
}
