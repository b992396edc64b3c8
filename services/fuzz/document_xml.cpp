// The body of a .docx ("word/document.xml") as text: tags, entities, tables.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chat/knowledge/extract.hpp"

using namespace quorvel::services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)docx_xml_text(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
