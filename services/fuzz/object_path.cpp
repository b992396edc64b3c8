// Request targets of the object store: decoding and checking, and the round trip through the
// encoder that builds pre-signed URLs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/object_paths.hpp"

using namespace quorvel::services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto from_target = object_path_from_target(text);
  if (from_target) {
    // What a target decodes to passes the path check unchanged: no ".." or empty segment, no
    // leading "/", no backslash or control byte reaches the file system.
    auto again = check_object_path(from_target.value());
    if (!again || again.value() != from_target.value()) std::abort();
    (void)is_writable_object_path(from_target.value());
    if (from_target.value().find('/') != std::string::npos) (void)in_user_folder(from_target.value(), "0123456789abcdef");
  }
  auto checked = check_object_path(text);
  if (checked) {
    auto round_trip = object_path_from_target("/" + encode_object_path(checked.value()));
    if (!round_trip || round_trip.value() != checked.value()) std::abort();
  }
  return 0;
}
