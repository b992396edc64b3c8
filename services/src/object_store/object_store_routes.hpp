// The object store's HTTP paths: GET (and HEAD) of "/" + path reads an object; PUT of a
// pre-signed URL writes one, atomically.
#pragma once

#include <httplib.h>

#include <cstddef>

#include "core/clock.hpp"
#include "core/object_signer.hpp"
#include "objects/object_store.hpp"

namespace quorvel::services {

struct ObjectStoreRoutes {
  ObjectStore& store;
  const ObjectSigner& signer;
  Clock clock;
  std::size_t max_object_bytes;
};

void add_object_store_routes(httplib::Server& server, const ObjectStoreRoutes& routes);

}  // namespace quorvel::services
