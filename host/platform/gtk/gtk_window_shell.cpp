#include "gtk_window_shell.hpp"
#include "microphone_permission.hpp"

#include <glib-unix.h>
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace quorvel::platform {
namespace {

template <typename T>
std::shared_ptr<T> adopt_gobject(T* object) {
  return std::shared_ptr<T>(object, [](T* o) {
    if (o) g_object_unref(o);
  });
}

std::string take_error(GError* error, const char* fallback) {
  std::string message = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return message;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    default: return "Error";
  }
}

}  // namespace

std::unique_ptr<WindowShell> make_window_shell() { return std::make_unique<GtkWindowShell>(); }

GtkWindowShell::~GtkWindowShell() {
  if (notify_idle_) g_source_remove(notify_idle_);
  if (close_grace_) g_source_remove(close_grace_);
  if (heap_trim_) g_source_remove(heap_trim_);
  for (guint& source : signal_sources_) {
    if (source) g_source_remove(source);
    source = 0;
  }
}

Status GtkWindowShell::start() {
  // The webview process inherits this. Its optimising JIT tier (DFG, and FTL above it) holds
  // 9-16 MiB after the app's start for code that a chat interface runs too briefly to gain
  // from; the interpreter and the baseline JIT stay. A value set by the user wins.
  g_setenv("JSC_useDFGJIT", "0", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) return Status::failure("cannot open a display");
  return {};
}

void GtkWindowShell::register_asset_scheme(const std::string& scheme,
                                           std::function<AssetAnswer(std::string_view)> serve) {
  scheme_ = scheme;
  serve_ = std::move(serve);
}

void GtkWindowShell::install_bridge(const std::string& app_origin, const std::string& main_world_script,
                                    bool inject_main_world, const std::string& relay_script,
                                    std::function<void(const BridgeMessage&, BridgeReply)> on_message) {
  app_origin_ = app_origin;
  main_world_script_ = main_world_script;
  inject_main_world_ = inject_main_world;
  relay_script_ = relay_script;
  on_message_ = std::move(on_message);
}

void GtkWindowShell::on_new_window_request(std::function<void(const std::string&)> handler) {
  on_new_window_ = std::move(handler);
}
void GtkWindowShell::on_window_changed(std::function<void(const WindowSnapshot&)> handler) {
  on_changed_ = std::move(handler);
}
void GtkWindowShell::on_close_requested(std::function<void()> handler) { on_close_ = std::move(handler); }

// The bridge's message handler lives in this isolated world, which only the relay script
// (main frame only) can reach: frames of other origins never see it.
static constexpr const char* kBridgeWorld = "quorvel-bridge";
static constexpr const char* kHandlerName = "quorvel";

Status GtkWindowShell::create_window(const WindowConfig& config) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", config.data_dir.c_str(), "base-cache-directory", config.cache_dir.c_str(), nullptr);
  // The view talks to the local services on this machine only (they relay to any upstream),
  // so it never needs a proxy; without one the network process loads no proxy resolver.
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  if (!context) return Status::failure("cannot create the webview context");
  // One app in one view, served from memory: no in-memory resource cache or back-forward page
  // cache worth their memory.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  if (serve_) {
    webkit_web_context_register_uri_scheme(context, scheme_.c_str(), &GtkWindowShell::on_scheme_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme_.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme_.c_str());
  }

  content_ = webkit_user_content_manager_new();
  if (on_message_) {
    // Only the application's own pages get the relay (and, from a development server, the
    // bridge): a page of any other origin has no way to the host.
    const std::string app_pages = app_origin_ + "/*";
    const gchar* const allow[] = {app_pages.c_str(), nullptr};
    WebKitUserScript* relay = webkit_user_script_new_for_world(
        relay_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kBridgeWorld, allow, nullptr);
    webkit_user_content_manager_add_script(content_, relay);
    webkit_user_script_unref(relay);
    if (inject_main_world_) {
      WebKitUserScript* bridge =
          webkit_user_script_new(main_world_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
      webkit_user_content_manager_add_script(content_, bridge);
      webkit_user_script_unref(bridge);
    }
    g_signal_connect(content_, (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
                     G_CALLBACK(&GtkWindowShell::on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, kHandlerName, kBridgeWorld);
  }

  webview_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_, nullptr));
  g_object_unref(context);
  // The app draws text, pictures and 2D canvases only. Accelerated compositing costs the
  // webview process 65-115 MiB after load (GL buffers and the driver; under Xvfb, Mesa's
  // software renderer) and buys this app nothing.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(webview_),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(webview_, "decide-policy", G_CALLBACK(&GtkWindowShell::on_decide_policy), this);
  g_signal_connect(webview_, "create", G_CALLBACK(&GtkWindowShell::on_create), this);
  gtk::install_microphone_permission(webview_, config.microphone_origin, config.mock_capture_devices);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_role(GTK_WINDOW(window_), config.label.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), config.decorated);
  if (config.icon_size > 0 &&
      config.icon_rgba.size() == static_cast<std::size_t>(config.icon_size) * config.icon_size * 4) {
    GBytes* bytes = g_bytes_new_static(config.icon_rgba.data(), config.icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, config.icon_size,
                                                config.icon_size, config.icon_size * 4);
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    g_object_unref(icon);
    g_bytes_unref(bytes);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webview_));
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkWindowShell::on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkWindowShell::on_window_state), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWindowShell::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  gtk_widget_show(GTK_WIDGET(webview_));
  if (config.visible) gtk_widget_show(window_);

  signal_sources_[0] = g_unix_signal_add(SIGTERM, &GtkWindowShell::on_quit_signal, this);
  signal_sources_[1] = g_unix_signal_add(SIGINT, &GtkWindowShell::on_quit_signal, this);
  return {};
}

void GtkWindowShell::load_url(const std::string& url) {
  if (webview_ && !closing_) webkit_web_view_load_uri(webview_, url.c_str());
}

void GtkWindowShell::apply_state(const WindowSnapshot& state, const Rect& normal, bool keep_position) {
  if (normal.width > 0 && normal.height > 0) gtk_window_resize(GTK_WINDOW(window_), normal.width, normal.height);
  // Wayland gives clients no positions: there the compositor places the window.
  GdkDisplay* display = gtk_widget_get_display(window_);
  const bool has_positions = g_strcmp0(G_OBJECT_TYPE_NAME(display), "GdkWaylandDisplay") != 0;
  if (keep_position && has_positions) gtk_window_move(GTK_WINDOW(window_), normal.x, normal.y);
  gtk_window_set_decorated(GTK_WINDOW(window_), state.decorated);
  if (state.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  if (state.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
}

void GtkWindowShell::show() {
  if (window_) gtk_window_present(GTK_WINDOW(window_));
}

WindowSnapshot GtkWindowShell::snapshot() const {
  WindowSnapshot s;
  if (!window_) return s;
  gtk_window_get_position(GTK_WINDOW(window_), &s.frame.x, &s.frame.y);
  gtk_window_get_size(GTK_WINDOW(window_), &s.frame.width, &s.frame.height);
  s.maximized = maximized_;
  s.fullscreen = fullscreen_;
  s.visible = gtk_widget_get_visible(window_);
  s.decorated = gtk_window_get_decorated(GTK_WINDOW(window_));
  return s;
}

std::vector<Rect> GtkWindowShell::monitors() const {
  std::vector<Rect> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return areas;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    areas.push_back({area.x, area.y, area.width, area.height});
  }
  return areas;
}

int GtkWindowShell::run() {
  gtk_main();
  // Hand the clipboard to a clipboard manager, if one runs, so a copy outlives the window.
  gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  return 0;
}

void GtkWindowShell::quit() { request_close(); }

void GtkWindowShell::request_close() {
  if (closing_ || !window_) return;
  closing_ = true;
  if (on_close_) on_close_();
  gtk_widget_hide(window_);
  if (!webview_) return destroy_window();
  // The window is gone for the user at once, but the page may still be storing a reply that
  // has just finished: it gets a moment to finish its writes. A page that does not answer in
  // time does not keep the program alive.
  close_grace_ = g_timeout_add(
      kCloseGraceMs,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<GtkWindowShell*>(data);
        self->close_grace_ = 0;
        self->destroy_window();
        return G_SOURCE_REMOVE;
      },
      this);
  call_in_page(
      "const flush = window.__QUORVEL_BEFORE_CLOSE__;"
      "if (typeof flush === 'function') await flush();"
      "return true;",
      // The answer may come while the webview is taken down, after this shell has gone.
      [this, alive = std::weak_ptr<void>(alive_)](bool, std::string) {
        if (!alive.expired()) destroy_window();
      });
}

void GtkWindowShell::destroy_window() {
  if (!window_) return;
  if (close_grace_ != 0) g_source_remove(close_grace_);
  close_grace_ = 0;
  // The webview goes with its window: nothing may reach it afterwards (a script or an answer
  // that arrives while the program ends).
  webview_ = nullptr;
  gtk_widget_destroy(window_);
  window_ = nullptr;
}

void GtkWindowShell::post(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkWindowShell::run_script(const std::string& script) {
  if (webview_ && !closing_) webkit_web_view_evaluate_javascript(webview_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkWindowShell::call_script_function(const std::string& function_body,
                                          std::function<void(bool, std::string)> done) {
  // A closing page only finishes its own writes; nothing new reaches it.
  if (!webview_ || closing_) return done(false, "the window is closed");
  call_in_page(function_body, std::move(done));
}

void GtkWindowShell::call_in_page(const std::string& function_body, std::function<void(bool, std::string)> done) {
  using Done = std::function<void(bool, std::string)>;
  webkit_web_view_call_async_javascript_function(
      webview_, function_body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> finish(static_cast<Done*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) return (*finish)(false, take_error(error, "the script failed"));
        gchar* json = jsc_value_to_json(value, 0);
        std::string text = json ? json : "null";
        g_free(json);
        g_object_unref(value);
        (*finish)(true, std::move(text));
      },
      new Done(std::move(done)));
}

Status GtkWindowShell::write_clipboard_text(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return Status::failure("the clipboard is not available");
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  return {};
}

void GtkWindowShell::show_save_dialog(const std::string& default_path, const std::vector<FileFilter>& filters,
                                      std::function<void(std::optional<std::string>)> done) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Save File", GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT,
                                                  nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  if (!default_path.empty()) {
    gchar* dir = g_path_get_dirname(default_path.c_str());
    gchar* name = g_path_get_basename(default_path.c_str());
    if (g_path_is_absolute(default_path.c_str())) gtk_file_chooser_set_current_folder(chooser, dir);
    gtk_file_chooser_set_current_name(chooser, name);
    g_free(dir);
    g_free(name);
  }
  for (const FileFilter& filter : filters) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    for (const std::string& ext : filter.extensions) {
      gtk_file_filter_add_pattern(f, ext == "*" ? "*" : ("*." + ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, f);
  }
  auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        auto& cb = *static_cast<std::function<void(std::optional<std::string>)>*>(data);
        std::optional<std::string> path;
        if (response == GTK_RESPONSE_ACCEPT) {
          if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
            path = file;
            g_free(file);
          }
        }
        gtk_widget_destroy(GTK_WIDGET(d));
        // Answer once: a destroyed dialog emits no further responses.
        auto finished = std::move(cb);
        cb = nullptr;
        if (finished) finished(path);
      }),
      callback, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(std::optional<std::string>)>*>(data); },
      GConnectFlags(0));
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

Status GtkWindowShell::open_with_system(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    return Status::failure("no application could open the address: " + take_error(error, "unknown error"));
  }
  return {};
}

void GtkWindowShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  AssetAnswer answer = self->serve_(webkit_uri_scheme_request_get_uri(request));
  // The stream reads the body where it is: the string moves into the bytes, no copy is made.
  auto* body = new std::string(std::move(answer.body));
  auto bytes = std::shared_ptr<GBytes>(
      g_bytes_new_with_free_func(body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
                                 body),
      g_bytes_unref);
  auto stream = adopt_gobject(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt_gobject(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body->size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        reason_phrase(answer.status));
  webkit_uri_scheme_response_set_content_type(response.get(), answer.mime.c_str());
  // The content type must also be a header the page can read: the app's router takes a route
  // payload whose fetch shows no text type for a page, and reloads the whole window instead.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", answer.mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());

  if (self->heap_trim_ != 0) g_source_remove(self->heap_trim_);
  self->heap_trim_ = g_timeout_add(
      kHeapTrimDelayMs,
      [](gpointer shell) -> gboolean {
        static_cast<GtkWindowShell*>(shell)->heap_trim_ = 0;
        malloc_trim(0);
        return G_SOURCE_REMOVE;
      },
      self);
}

gboolean GtkWindowShell::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  BridgeMessage message;
  if (const gchar* uri = self->webview_ ? webkit_web_view_get_uri(self->webview_) : nullptr) message.origin_url = uri;
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    message.json = text;
    g_free(text);
  }
  auto held_reply = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply),
                                                               webkit_script_message_reply_unref);
  auto context = adopt_gobject(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  auto answered = std::make_shared<bool>(false);
  self->on_message_(message, [held_reply, context, answered](bool ok, std::string result) {
    if (*answered) return;
    *answered = true;
    if (ok) {
      auto js = adopt_gobject(jsc_value_new_string(context.get(), result.c_str()));
      webkit_script_message_reply_return_value(held_reply.get(), js.get());
    } else {
      webkit_script_message_reply_return_error_message(held_reply.get(), result.c_str());
    }
  });
  return TRUE;
}

bool GtkWindowShell::is_app_address(std::string_view uri) const {
  if (uri.starts_with("about:") || uri.starts_with("data:") || uri.starts_with("blob:")) return true;
  if (app_origin_.empty() || !uri.starts_with(app_origin_)) return false;
  // "quorvel://localhost" must not accept "quorvel://localhost.example".
  return uri.size() == app_origin_.size() || uri[app_origin_.size()] == '/' || uri[app_origin_.size()] == '?' ||
         uri[app_origin_.size()] == '#';
}

gboolean GtkWindowShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* self = static_cast<GtkWindowShell*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (!uri || self->is_app_address(uri)) return FALSE;
    // Leaving the app: the window stays; a link the user followed opens in the system's browser
    // (if the host's rules let it), anything a script started goes nowhere.
    webkit_policy_decision_ignore(decision);
    if (webkit_navigation_action_is_user_gesture(action) && self->on_new_window_) {
      self->on_new_window_(uri);
    } else {
      std::fprintf(stderr, "[Shell] a navigation away from the app was stopped\n");
    }
    return TRUE;
  }
  // The window stays on its page; whether the address goes anywhere is the host's call.
  webkit_policy_decision_ignore(decision);
  if (uri && self->on_new_window_) self->on_new_window_(uri);
  return TRUE;
}

GtkWidget* GtkWindowShell::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && self->on_new_window_) self->on_new_window_(uri);
  return nullptr;
}

void GtkWindowShell::notify_changed() {
  // Hiding a closing window unmaps it; what was kept at the close request stays.
  if (on_changed_ && window_ && !closing_) on_changed_(snapshot());
}

void GtkWindowShell::notify_changed_when_idle() {
  if (notify_idle_) return;
  notify_idle_ = g_idle_add(
      +[](gpointer shell) -> gboolean {
        auto* s = static_cast<GtkWindowShell*>(shell);
        s->notify_idle_ = 0;
        s->notify_changed();
        return G_SOURCE_REMOVE;
      },
      this);
}

gboolean GtkWindowShell::on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  // The event measures the whole toplevel, which with client-side decorations includes the
  // title bar and the shadow. What is kept and restored is the inner size that
  // gtk_window_get_size and gtk_window_resize speak of, read once GTK has taken the event in.
  static_cast<GtkWindowShell*>(data)->notify_changed_when_idle();
  return FALSE;
}

gboolean GtkWindowShell::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  self->maximized_ = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  self->fullscreen_ = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  // Not now: GTK changes its client-side decorations (a maximised window has no shadow) only
  // after this handler, so until then the inner size it reports is off by the shadow.
  self->notify_changed_when_idle();
  return FALSE;
}

gboolean GtkWindowShell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  self->request_close();
  return TRUE;  // request_close already destroyed the window
}

gboolean GtkWindowShell::on_quit_signal(gpointer data) {
  static_cast<GtkWindowShell*>(data)->request_close();
  return G_SOURCE_CONTINUE;
}

}  // namespace quorvel::platform
