// The host bridge: the calls a page of the application may make into the host. Requests
// arrive as JSON {"cmd", "args"}; every call ends in exactly one reply, a JSON value or an
// error message that rejects the page's promise.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/window_shell.hpp"
#include "window_state.hpp"

namespace quorvel::app {

inline constexpr std::string_view kNotAllowlisted = "API not in the allowlist";

// The scheme, host and port of a URL ("quorvel://localhost", "http://localhost:3003"), or ""
// when it has none.
std::string origin_of(std::string_view url);

// Whether `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

// Paths the save dialog returned in this run; each may be written once.
class WriteGrants {
 public:
  void grant(const std::string& path) { granted_.insert(path); }
  // True (and the grant is used up) when `path` was granted.
  bool consume(const std::string& path) { return granted_.erase(path) == 1; }

 private:
  std::set<std::string> granted_;
};

struct BridgeHooks {
  // Asked by the page's host event "quorvel://update" and "quorvel://update-install".
  std::function<void()> check_for_update;
  std::function<void()> install_update;
};

class Bridge {
 public:
  Bridge(platform::WindowShell& shell, WindowStateKeeper& keeper, std::string allowed_origin,
         BridgeHooks hooks);

  void handle(const platform::BridgeMessage& message, const platform::BridgeReply& reply);

  // Delivers a host event to the page's listeners.
  void emit(const std::string& event, const std::string& payload_json);

 private:
  platform::WindowShell& shell_;
  WindowStateKeeper& keeper_;
  std::string allowed_origin_;
  BridgeHooks hooks_;
  WriteGrants grants_;
};

// Writes `contents` to `path`, replacing it. An error text on failure.
std::optional<std::string> write_file(const std::string& path, std::string_view contents);

}  // namespace quorvel::app
