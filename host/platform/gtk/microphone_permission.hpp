// The webview's media settings and its answer to permission requests: microphone capture for the
// application's own origin, every other request refused.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quorvel::platform::gtk {

// Enables media streams and media-source playback on `webview` and installs the permission handler.
// `app_origin` is "scheme://host[:port]" of the application's pages. With `mock_capture_devices`,
// WebKit's mock capture devices stand in for real ones (tests under Xvfb have no microphone).
void install_microphone_permission(WebKitWebView* webview, const std::string& app_origin, bool mock_capture_devices);

}  // namespace quorvel::platform::gtk
