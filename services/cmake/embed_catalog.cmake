# Writes OUTPUT, a C++ source holding the bytes of INPUT (the agent catalog), after checking that
# INPUT is a JSON array. A missing INPUT embeds an empty list.
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" text)
  string(JSON kind ERROR_VARIABLE json_error TYPE "${text}")
  if(json_error OR NOT kind STREQUAL "ARRAY")
    message(FATAL_ERROR "${INPUT} must hold a JSON array of agents (${json_error})")
  endif()
  file(READ "${INPUT}" hex HEX)
else()
  set(hex "5b5d")  # []
endif()
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from the agent catalog at build time; do not edit.\n"
  "#include \"chat/catalog/embedded_catalog.hpp\"\n\n"
  "namespace quorvel::services {\n\n"
  "const unsigned char kEmbeddedCatalog[] = {\n${bytes}0x00};\n"
  "const std::size_t kEmbeddedCatalogSize = ${size};\n\n"
  "}  // namespace quorvel::services\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
