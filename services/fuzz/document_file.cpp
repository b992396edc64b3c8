// Whole uploaded documents through the extraction the knowledge bases use. The type comes from
// the build (QUORVEL_FUZZ_DOCUMENT_TYPE: "docx", "pdf" or "doc"); the bytes go through a file,
// as uploads do.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "chat/knowledge/extract.hpp"

using namespace quorvel::services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto file = std::filesystem::temp_directory_path() /
                           ("quorvel-fuzz-" + std::to_string(::getpid()) + "." QUORVEL_FUZZ_DOCUMENT_TYPE);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ExtractOptions options;
  options.timeout = std::chrono::seconds(5);
  options.max_text_bytes = 4u << 20;
  (void)extract_text(file, QUORVEL_FUZZ_DOCUMENT_TYPE, options);
  return 0;
}
