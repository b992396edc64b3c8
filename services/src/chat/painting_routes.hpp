// The painting proxy below "/public/chat" (the Stable Diffusion web UI paths under
// "/sdapi/v1/" plus "/getHistoryImages" and "/deleteImages"). It paints offline unless an
// image server is configured.
#pragma once

#include <httplib.h>

#include <optional>

#include "chat/context.hpp"
#include "painting/image_server.hpp"
#include "painting/painting_store.hpp"

namespace quorvel::services {

struct PaintingContext {
  ServiceContext& service;
  PaintingStore& store;
  // Set when QUORVEL_SD_WEBUI_URL names an image server; the offline painter answers otherwise.
  std::optional<ImageServer> image_server;
};

void add_painting_routes(httplib::Server& server, PaintingContext& ctx);

}  // namespace quorvel::services
