// Bytes of the committed agent catalog, generated at build time (cmake/embed_catalog.cmake).
#pragma once

#include <cstddef>

namespace quorvel::services {

extern const unsigned char kEmbeddedCatalog[];
extern const std::size_t kEmbeddedCatalogSize;

}  // namespace quorvel::services
