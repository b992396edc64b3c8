#include "app.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <cstdio>
#include <cstdlib>

#include "asset_server.hpp"
#include "bridge.hpp"
#include "build_settings.hpp"
#include "bridge_scripts.hpp"
#include "identity.hpp"
#include "shell_open.hpp"
#include "single_instance.hpp"
#include "update_service.hpp"
#include "updater/updater.hpp"
#include "user_dirs.hpp"
#include "window_icon.hpp"
#include "window_state.hpp"

namespace quorvel::app {
namespace {

using nlohmann::json;

[[noreturn]] void fatal(const std::string& reason) {
  std::fprintf(stderr, "%.*s: the application could not be run: %s\n",
               static_cast<int>(kProductName.size()), kProductName.data(), reason.c_str());
  std::exit(1);
}

bool intersects_any(const platform::Rect& r, const std::vector<platform::Rect>& areas) {
  for (const auto& a : areas) {
    if (r.x < a.x + a.width && a.x < r.x + r.width && r.y < a.y + a.height && a.y < r.y + r.height) return true;
  }
  return false;
}

// Puts "main" back where it was. A window saved on a monitor that is gone opens where the
// system places it, at its saved size.
void restore_main(platform::WindowShell& shell, const WindowStateKeeper& keeper) {
  const auto saved = keeper.saved(kMainLabel);
  if (!saved) return;
  platform::WindowSnapshot state;
  state.frame = {saved->x, saved->y, saved->width, saved->height};
  state.maximized = saved->maximized;
  state.fullscreen = saved->fullscreen;
  state.visible = saved->visible;
  state.decorated = saved->decorated;
  const platform::Rect normal{saved->prev_x, saved->prev_y, saved->width, saved->height};
  shell.apply_state(state, normal, intersects_any(normal, shell.monitors()));
}

std::string platform_target() {
#if defined(_WIN32)
  return "windows-x86_64";
#else
  return std::string(kUpdaterTarget);
#endif
}

updater::UpdaterConfig update_config() {
  return {std::string(kObjectStoreUrl) + "/releases/latest.json", std::string(kUpdaterPublicKey),
          std::string(kVersion), platform_target(), "x86_64", /*can_install=*/false};
}

}  // namespace

int run(platform::WindowShell& shell, const assets::AssetTable& table, const RunOptions& options) {
  if (const auto started = shell.start(); !started.ok()) fatal(started.error);

  const UserDirs dirs = user_dirs();
  // One instance per profile, as on any desktop: a second start brings the first window
  // forward and ends. (Two instances would also race on the window-state file.)
  const auto instance =
      SingleInstance::claim(dirs.config, [&shell] { shell.post([&shell] { shell.show(); }); });
  if (!instance && SingleInstance::activate_running(dirs.config)) {
    std::fprintf(stderr, "%.*s is already running; its window was brought forward\n",
                 static_cast<int>(kProductName.size()), kProductName.data());
    return 0;
  }
  WindowStateKeeper keeper(dirs.config / ".window-state");
  keeper.load();

  const bool dev = !kDevUrl.empty();
  const std::string origin = dev ? origin_of(kDevUrl) : std::string(kOrigin);
  std::unique_ptr<UpdateService> updates;
  Bridge bridge(shell, keeper, origin, {[&] { updates->check(); }, [&] { updates->install(); }});
  updates = std::make_unique<UpdateService>(
      shell, [&bridge](const std::string& event, const std::string& payload) { bridge.emit(event, payload); },
      update_config(), dirs.cache / "updates");

  shell.register_asset_scheme(std::string(kScheme), [&table](std::string_view url) {
    return serve_asset(table, url, kBridgeScript);
  });
  shell.install_bridge(origin, std::string(kBridgeScript), dev, std::string(kRelayScript),
                       [&bridge](const platform::BridgeMessage& message, platform::BridgeReply reply) {
                         bridge.handle(message, reply);
                       });
  shell.on_new_window_request([&shell](const std::string& url) {
    // Only web, mail and telephone links leave the window, and only when they pass the
    // shell's pattern; any other scheme (file:, javascript:, ...) goes nowhere.
    if (!is_external_link_scheme(url)) return;
    const OpenDecision decision = vet_open_url(url);
    if (!decision.url) {
      std::fprintf(stderr, "[Shell] %s\n", decision.error.c_str());
      return;
    }
    if (const auto opened = shell.open_with_system(*decision.url); !opened.ok()) {
      std::fprintf(stderr, "[Shell] %s\n", opened.error.c_str());
    }
  });
  shell.on_window_changed([&keeper](const platform::WindowSnapshot& s) {
    keeper.track(kMainLabel, s.frame.x, s.frame.y, s.frame.width, s.frame.height, s.maximized, s.fullscreen,
                 s.visible, s.decorated);
  });
  shell.on_close_requested([&] {
    const auto s = shell.snapshot();
    keeper.track(kMainLabel, s.frame.x, s.frame.y, s.frame.width, s.frame.height, s.maximized, s.fullscreen,
                 s.visible, s.decorated);
  });

  platform::WindowConfig config;
  config.label = kMainLabel;
  config.title = kProductName;
  config.width = kMainWidth;
  config.height = kMainHeight;
  config.visible = false;  // shown once the saved state is applied
  config.icon_rgba = kWindowIcon;
  config.icon_size = kWindowIconSize;
  config.data_dir = dirs.data.string();
  config.cache_dir = dirs.cache.string();
  config.microphone_origin = origin;
  config.mock_capture_devices = options.mock_capture_devices;
  if (const auto created = shell.create_window(config); !created.ok()) fatal(created.error);
  keeper.opened(kMainLabel, config.width, config.height);
  restore_main(shell, keeper);
  // The page starts loading (and its web process starting) while the window maps.
  shell.load_url(dev ? std::string(kDevUrl) : std::string(kStartUrl));
  // Always shown, even if saved hidden: it is the only window and nothing could show it.
  shell.show();

  const int code = shell.run();
  if (const auto error = keeper.save()) std::fprintf(stderr, "[WindowState] %s\n", error->c_str());
  return code;
}

}  // namespace quorvel::app
