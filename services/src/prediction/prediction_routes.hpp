// The local prediction server: "/api/predict" paints offline, {prompt} → {base64_image} (JPEG).
#pragma once

#include <httplib.h>

namespace quorvel::services {

void add_prediction_routes(httplib::Server& server);

}  // namespace quorvel::services
