// The Linux backend: GTK 3 window, WebKitGTK 4.1 webview.
#pragma once

#include <memory>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/window_shell.hpp"

namespace quorvel::platform {

// Implements WindowShell on GTK 3 and WebKitGTK by joining two directions of traffic. The host
// calls the virtual methods, while GTK and WebKit call back into the private static functions,
// which get the shell back from their `gpointer self`. Handlers given to the registration methods
// have members to rest in until an event needs them. The asset scheme has to be registered before
// create_window. The class also holds ids of pending GLib sources and a lifetime token for answers
// that arrive late.
class GtkWindowShell final : public WindowShell {
 public:
  GtkWindowShell() = default;
  ~GtkWindowShell() override;
  // Deleting the copies also leaves the class without implicit moves, so a shell keeps one address
  // for life. The callbacks depend on that, because they hold it as a raw pointer.
  GtkWindowShell(const GtkWindowShell&) = delete;
  GtkWindowShell& operator=(const GtkWindowShell&) = delete;

  Status start() override;
  // By the interface's contract `serve` receives the whole address, scheme included, although the
  // parameter is called `path` here.
  void register_asset_scheme(const std::string& scheme,
                             std::function<AssetAnswer(std::string_view path)> serve) override;
  void install_bridge(const std::string& app_origin, const std::string& main_world_script, bool inject_main_world,
                      const std::string& relay_script,
                      std::function<void(const BridgeMessage&, BridgeReply)> on_message) override;
  void on_new_window_request(std::function<void(const std::string& url)> handler) override;
  void on_window_changed(std::function<void(const WindowSnapshot&)> handler) override;
  void on_close_requested(std::function<void()> handler) override;

  Status create_window(const WindowConfig& config) override;
  void load_url(const std::string& url) override;
  void apply_state(const WindowSnapshot& state, const Rect& normal_geometry, bool keep_position) override;
  void show() override;
  WindowSnapshot snapshot() const override;
  std::vector<Rect> monitors() const override;
  int run() override;
  void quit() override;
  // GTK belongs to the thread that runs its main loop, so work from other threads has to come
  // through here before it touches the window.
  void post(std::function<void()> task) override;
  void run_script(const std::string& script) override;
  void call_script_function(const std::string& function_body,
                            std::function<void(bool, std::string)> done) override;

  Status write_clipboard_text(const std::string& text) override;
  void show_save_dialog(const std::string& default_path, const std::vector<FileFilter>& filters,
                        std::function<void(std::optional<std::string>)> done) override;
  Status open_with_system(const std::string& url) override;

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  // For a delete event, TRUE tells GTK the close was dealt with and keeps the window, while FALSE
  // lets GTK go on to destroy it.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_quit_signal(gpointer self);
  bool is_app_address(std::string_view uri) const;
  void notify_changed();
  // Reports the window once GTK has taken in the latest configure or state event.
  void notify_changed_when_idle();
  void request_close();
  void destroy_window();
  void call_in_page(const std::string& function_body, std::function<void(bool, std::string)> done);

  std::string scheme_;
  std::function<AssetAnswer(std::string_view)> serve_;
  std::string app_origin_;
  std::string main_world_script_;
  bool inject_main_world_ = false;
  std::string relay_script_;
  std::function<void(const BridgeMessage&, BridgeReply)> on_message_;
  std::function<void(const std::string&)> on_new_window_;
  std::function<void(const WindowSnapshot&)> on_changed_;
  std::function<void()> on_close_;

  // Null at construction, so code that can run before create_window must allow for a missing
  // window and webview.
  GtkWidget* window_ = nullptr;
  WebKitWebView* webview_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool closing_ = false;
  // GLib source ids are never 0, so 0 can mean that no source is registered. An id must not be
  // removed a second time once its source is gone.
  guint signal_sources_[2] = {0, 0};
  guint notify_idle_ = 0;
  // How long a closing page may take to finish its writes.
  static constexpr guint kCloseGraceMs = 2000;
  guint close_grace_ = 0;
  // Serving a page leaves its freed buffers spread over the heap; a while after the last
  // request they are handed back to the system.
  static constexpr guint kHeapTrimDelayMs = 500;
  guint heap_trim_ = 0;
  // Expires with this shell, so late answers from the page can tell it has gone.
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvel::platform
