// The exported front end over HTTP, with the same serving rule as the desktop host's asset
// scheme (".html" and "/index.html" fallbacks, MIME by extension), so the product runs in a
// browser. Files come from the export folder on disk; no bridge script is injected.
#pragma once

#include <httplib.h>

#include <filesystem>

namespace quorvel::services {

void add_ui_routes(httplib::Server& server, const std::filesystem::path& ui_dir);

}  // namespace quorvel::services
