// The one interface between the host and a native window toolkit with a system webview.
// Everything outside platform/ talks to the window only through this; a backend lives in
// its own folder (gtk/ for GTK 3 + WebKitGTK 4.1).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform {

// A fallible call's outcome: empty error means success.
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
  static Status failure(std::string message) { return {std::move(message)}; }
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// What the window looks like right now; sizes are logical pixels of the inner area.
struct WindowSnapshot {
  Rect frame;  // position of the window, inner size
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool decorated = true;
};

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0, height = 0;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  std::span<const unsigned char> icon_rgba;  // square, 4 bytes a pixel
  int icon_size = 0;
  std::string data_dir;   // the webview's storage, cache and cookies
  std::string cache_dir;
  // The only origin granted the microphone (audio capture alone); empty grants nobody.
  std::string microphone_origin;
  // WebKit's mock capture devices instead of the real ones; only test builds set it.
  bool mock_capture_devices = false;
};

struct AssetAnswer {
  int status = 200;
  std::string mime;
  std::string body;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots; "*" for any
};

// A message from the bridge relay. `origin` is the address of the page in the main frame
// when the message was sent (the relay runs in the main frame only).
struct BridgeMessage {
  std::string origin_url;
  std::string json;
};
// Completes a bridge call: ok with a JSON value, or an error message that rejects.
using BridgeReply = std::function<void(bool ok, std::string json_or_error)>;

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Connects to the display. Fails when there is none.
  virtual Status start() = 0;
  // Answers requests for `scheme://` from `serve(url)` (the whole address); the scheme is secure and may fetch
  // from http services (CORS enabled). Call before create_window.
  virtual void register_asset_scheme(const std::string& scheme,
                                     std::function<AssetAnswer(std::string_view url)> serve) = 0;
  // Installs the bridge for pages of `app_origin` ("scheme://host[:port]") only: `relay_script`
  // runs isolated in their main frame, `main_world_script` too when `inject_main_world`
  // (development server pages; the table's pages carry it themselves), and messages the relay
  // passes on arrive at `on_message`. The window never shows a top-level page of another
  // origin: such navigations are stopped and, when the user started them, handed to
  // `on_new_window_request`'s handler.
  virtual void install_bridge(const std::string& app_origin, const std::string& main_world_script,
                              bool inject_main_world, const std::string& relay_script,
                              std::function<void(const BridgeMessage&, BridgeReply)> on_message) = 0;
  // Links that would open a new window ("_blank"), and links that would leave the app, are
  // handed here instead.
  virtual void on_new_window_request(std::function<void(const std::string& url)> handler) = 0;
  // Geometry or state changes of the window, and the moment before it closes.
  virtual void on_window_changed(std::function<void(const WindowSnapshot&)> handler) = 0;
  virtual void on_close_requested(std::function<void()> handler) = 0;

  virtual Status create_window(const WindowConfig& config) = 0;
  virtual void load_url(const std::string& url) = 0;
  // Applies a saved state before the window is first shown (visibility aside): the size and
  // position of `normal_geometry`, to which a maximised window returns when un-maximised.
  // Without `keep_position` the system places the window.
  virtual void apply_state(const WindowSnapshot& state, const Rect& normal_geometry, bool keep_position) = 0;
  virtual void show() = 0;
  virtual WindowSnapshot snapshot() const = 0;
  // Work areas of the connected monitors, to avoid restoring onto one that is gone.
  virtual std::vector<Rect> monitors() const = 0;
  virtual int run() = 0;  // until the window closes
  virtual void quit() = 0;
  // Runs `task` on the UI thread soon; safe to call from any thread.
  virtual void post(std::function<void()> task) = 0;
  virtual void run_script(const std::string& script) = 0;  // in the page's main world
  // Calls `function_body` as an async function in the page's main world; `done` receives the
  // JSON of its (awaited) result, or false and the error's message.
  virtual void call_script_function(const std::string& function_body,
                                    std::function<void(bool ok, std::string json_or_error)> done) = 0;

  virtual Status write_clipboard_text(const std::string& text) = 0;
  // The chosen path, or nullopt when the user cancels.
  virtual void show_save_dialog(const std::string& default_path, const std::vector<FileFilter>& filters,
                                std::function<void(std::optional<std::string>)> done) = 0;
  // Hands `url` to the system's default handler as one argument, no command shell.
  virtual Status open_with_system(const std::string& url) = 0;
};

std::unique_ptr<WindowShell> make_window_shell();

}  // namespace quorvel::platform
