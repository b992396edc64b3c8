// Answers the webview's requests for the application's scheme from the embedded table.
#pragma once

#include <string>
#include <string_view>

#include "asset_table.hpp"
#include "platform/window_shell.hpp"

namespace quorvel::app {

// `url` is the whole request address; only the application's origin is served. HTML
// answers get `bridge_script` injected.
platform::AssetAnswer serve_asset(const assets::AssetTable& table, std::string_view url,
                                  std::string_view bridge_script);

}  // namespace quorvel::app
