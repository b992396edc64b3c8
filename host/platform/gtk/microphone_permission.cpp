#include "microphone_permission.hpp"

#include "platform/microphone_rule.hpp"

namespace quorvel::platform::gtk {

namespace {

gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request, gpointer data) {
  const auto* app_origin = static_cast<const std::string*>(data);
  bool allow = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // WebKit names no requesting frame here; the page in the main frame is what asks, and
    // cross-origin frames cannot reach getUserMedia without an allow attribute we never set.
    const gchar* uri = webkit_web_view_get_uri(webview);
    allow = grants_microphone(uri ? uri : "", *app_origin, webkit_user_media_permission_is_for_audio_device(media),
                              webkit_user_media_permission_is_for_video_device(media));
  }
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace

void install_microphone_permission(WebKitWebView* webview, const std::string& app_origin, bool mock_capture_devices) {
  WebKitSettings* settings = webkit_web_view_get_settings(webview);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mediasource(settings, TRUE);
  if (mock_capture_devices) g_object_set(settings, "enable-mock-capture-devices", TRUE, nullptr);
  // The origin lives as long as the web view: freed by the closure's destroy notifier.
  g_signal_connect_data(
      webview, "permission-request", G_CALLBACK(on_permission_request), new std::string(app_origin),
      +[](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace quorvel::platform::gtk
