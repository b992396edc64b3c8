// The window-state keeper: remembers where and how each window was shown, in the file
// ".window-state" of the configuration folder, and restores "main" at the next start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::app {

// The aspects a save may cover; the save command takes a mask of these six bits.
enum StateFlag : std::uint32_t {
  kStateSize = 1u << 0,
  kStatePosition = 1u << 1,
  kStateMaximized = 1u << 2,
  kStateVisible = 1u << 3,
  kStateDecorations = 1u << 4,
  kStateFullscreen = 1u << 5,
  kStateAll = (1u << 6) - 1,
};

// The ten values kept per window label.
struct WindowState {
  int width = 0, height = 0;  // inner size when neither maximised nor fullscreen
  int x = 0, y = 0;           // position
  int prev_x = 0, prev_y = 0; // position before the window was maximised
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;

std::string encode_window_states(const WindowStates& states);
// nullopt for anything that is not a complete, plausible file (corrupt or truncated).
std::optional<WindowStates> decode_window_states(std::string_view text);

// Checks a save mask; the error text is what the save command rejects with.
std::optional<std::string> invalid_state_flags(std::int64_t flags);

// `saved` with the aspects named by `flags` taken from `current`.
WindowState merge_state(const WindowState& saved, const WindowState& current, std::uint32_t flags);

// Keeps the states in memory while the program runs and reads/writes the file.
class WindowStateKeeper {
 public:
  explicit WindowStateKeeper(std::filesystem::path file);

  // Reads the file; a missing or unreadable one leaves nothing to restore.
  void load();
  std::optional<WindowState> saved(std::string_view label) const;

  // The window has been created at this inner size (the saved one, if any, is applied next).
  // Until it reports a normal geometry of its own, this is the size to return to: a window
  // manager may maximise a new window before its first normal report arrives.
  void opened(std::string_view label, int width, int height);

  // Follows a window as it moves, resizes and changes state.
  void track(std::string_view label, int x, int y, int width, int height, bool maximized,
             bool fullscreen, bool visible, bool decorated);

  // Writes every tracked window, merged into what the file held, replacing the file.
  // Returns an error text when the mask is refused or the file cannot be written.
  std::optional<std::string> save(std::int64_t flags = kStateAll);

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  struct NormalGeometry {
    int width = 0, height = 0, x = 0, y = 0;
  };
  WindowStates saved_;
  WindowStates current_;
  // Per label, the normal geometry before the latest normal report: window systems may report
  // the maximised or fullscreen geometry before the state change that explains it.
  std::map<std::string, NormalGeometry, std::less<>> previous_normal_;
};

}  // namespace quorvel::app
