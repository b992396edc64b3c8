/*
 * Turns reports about windows into a JSON file and reads that file back at the next start. load()
 * fills the saved map, opened() and track() build a separate current map, and save() lays the
 * current map over the saved one, writes the result and then adopts it as the new saved map. Call
 * load() before windows are opened, because a window's first entry is copied from its saved state.
 * The maps have no lock, so calls on one keeper must not overlap.
 */
#include "window_state.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

namespace quorvel::app {
namespace {

using nlohmann::json;

constexpr int kMaxExtent = 1 << 16;  // larger sizes or positions are not a real window

// Sizes must be positive, while positions may be negative, as on a monitor left of the primary
// one.
bool plausible(const WindowState& s) {
  auto in_range = [](int v) { return v > -kMaxExtent && v < kMaxExtent; };
  return s.width > 0 && s.height > 0 && s.width < kMaxExtent && s.height < kMaxExtent && in_range(s.x) &&
         in_range(s.y) && in_range(s.prev_x) && in_range(s.prev_y);
}

}  // namespace

std::string encode_window_states(const WindowStates& states) {
  json root = json::object();
  for (const auto& [label, s] : states) {
    root[label] = {{"width", s.width},       {"height", s.height},       {"x", s.x},
                   {"y", s.y},               {"prev_x", s.prev_x},       {"prev_y", s.prev_y},
                   {"maximized", s.maximized}, {"visible", s.visible},   {"decorated", s.decorated},
                   {"fullscreen", s.fullscreen}};
  }
  return root.dump(2) + "\n";
}

std::optional<WindowStates> decode_window_states(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // fails the next check.
  const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return std::nullopt;
  WindowStates states;
  for (const auto& [label, v] : root.items()) {
    if (!v.is_object()) return std::nullopt;
    auto integer = [&](const char* k, int& out) {
      const auto it = v.find(k);
      if (it == v.end() || !it->is_number_integer()) return false;
      const auto value = it->get<std::int64_t>();
      // The range is checked in 64 bits before narrowing; otherwise 4294967297 would wrap to a
      // width of 1.
      if (value <= -kMaxExtent || value >= kMaxExtent) return false;
      out = static_cast<int>(value);
      return true;
    };
    auto flag = [&](const char* k, bool& out) {
      const auto it = v.find(k);
      if (it == v.end() || !it->is_boolean()) return false;
      out = it->get<bool>();
      return true;
    };
    WindowState s;
    // One missing, mistyped or implausible value rejects the whole file, not just this window.
    // Extra keys are ignored.
    if (!integer("width", s.width) || !integer("height", s.height) || !integer("x", s.x) ||
        !integer("y", s.y) || !integer("prev_x", s.prev_x) || !integer("prev_y", s.prev_y) ||
        !flag("maximized", s.maximized) || !flag("visible", s.visible) || !flag("decorated", s.decorated) ||
        !flag("fullscreen", s.fullscreen) || !plausible(s)) {
      return std::nullopt;
    }
    states.emplace(label, s);
  }
  return states;
}

std::optional<std::string> invalid_state_flags(std::int64_t flags) {
  // The mask is valid from 0 to 63; 64 is refused because it names no aspect.
  if (flags < 0 || flags > kStateAll) return "Invalid state flags bits: " + std::to_string(flags);
  return std::nullopt;
}

WindowState merge_state(const WindowState& saved, const WindowState& current, std::uint32_t flags) {
  WindowState out = saved;
  if (flags & kStateSize) {
    out.width = current.width;
    out.height = current.height;
  }
  if (flags & kStatePosition) {
    out.x = current.x;
    out.y = current.y;
    out.prev_x = current.prev_x;
    out.prev_y = current.prev_y;
  }
  if (flags & kStateMaximized) out.maximized = current.maximized;
  if (flags & kStateVisible) out.visible = current.visible;
  if (flags & kStateDecorations) out.decorated = current.decorated;
  if (flags & kStateFullscreen) out.fullscreen = current.fullscreen;
  return out;
}

WindowStateKeeper::WindowStateKeeper(std::filesystem::path file) : file_(std::move(file)) {}

void WindowStateKeeper::load() {
  // Cleared before opening, so a failed load leaves no states from an earlier one.
  saved_.clear();
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  if (auto states = decode_window_states(text.str())) saved_ = std::move(*states);
}

std::optional<WindowState> WindowStateKeeper::saved(std::string_view label) const {
  const auto it = saved_.find(label);
  if (it == saved_.end()) return std::nullopt;
  return it->second;
}

void WindowStateKeeper::opened(std::string_view label, int width, int height) {
  // The first call for a label wins, and later ones cannot overwrite geometry that track() has
  // gathered since.
  if (current_.contains(label) || width <= 0 || height <= 0) return;
  current_.emplace(std::string(label), saved(label).value_or(WindowState{width, height}));
}

void WindowStateKeeper::track(std::string_view label, int x, int y, int width, int height, bool maximized,
                              bool fullscreen, bool visible, bool decorated) {
  auto it = current_.find(label);
  // A window that never went through opened() starts from its saved state, or else from this first
  // report.
  if (it == current_.end()) {
    WindowState initial = saved(label).value_or(WindowState{width, height, x, y, x, y});
    it = current_.emplace(std::string(label), initial).first;
  }
  WindowState& s = it->second;
  // A maximised or fullscreen window's geometry is the monitor's; the normal size and the
  // position to return to stay what they were before.
  if (!maximized && !fullscreen) {
    NormalGeometry& previous = previous_normal_[std::string(label)];
    // Only a changed geometry shifts the old one into `previous`. A repeated report would
    // otherwise overwrite it with the very geometry it is meant to undo.
    if (s.width != width || s.height != height || s.prev_x != x || s.prev_y != y) {
      previous = {s.width, s.height, s.prev_x, s.prev_y};
    }
    if (width > 0 && height > 0) {
      s.width = width;
      s.height = height;
    }
    s.prev_x = x;
    s.prev_y = y;
  } else if (!s.maximized && !s.fullscreen && s.width == width && s.height == height) {
    // The state change came after the geometry it explains: the last "normal" report was
    // already the maximised (or fullscreen) geometry. Return to the one before it.
    if (const auto previous = previous_normal_.find(label); previous != previous_normal_.end()) {
      const NormalGeometry& g = previous->second;
      // The entry is still all zeros when no normal report has differed from the known geometry;
      // then there is nothing to return to. Otherwise, take a window at 800x600 that reports
      // 1920x1080 as normal and then the same size as maximised: `previous` holds 800x600, and
      // that size is restored here.
      if (g.width > 0 && g.height > 0) {
        s.width = g.width;
        s.height = g.height;
        s.prev_x = g.x;
        s.prev_y = g.y;
      }
    }
  }
  s.x = x;
  s.y = y;
  // The state flags are stored last because the branches above compare the new report with the old
  // flags to spot the moment of change.
  s.maximized = maximized;
  s.fullscreen = fullscreen;
  s.visible = visible;
  s.decorated = decorated;
}

std::optional<std::string> WindowStateKeeper::save(std::int64_t flags) {
  if (auto refused = invalid_state_flags(flags)) return refused;
  // Starting from the saved map keeps the entries of windows that were not opened in this run.
  WindowStates merged = saved_;
  for (const auto& [label, current] : current_) {
    const auto it = saved_.find(label);
    // Aspects left out of the mask keep their saved value; a window never saved before
    // takes all of them from its current state.
    merged[label] = it == saved_.end() ? current : merge_state(it->second, current, static_cast<std::uint32_t>(flags));
  }
  std::error_code ec;
  // An error here is not reported on its own: without the folder, opening the temporary file fails
  // below.
  std::filesystem::create_directories(file_.parent_path(), ec);
  // Write beside the file and rename over it, so a crash mid-write cannot leave half a file.
  const auto temp = std::filesystem::path(file_).concat(".tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << encode_window_states(merged);
    // Closing flushes the buffer, so a write error that shows only then, such as a full disk, is
    // caught by the test that follows.
    out.close();
    if (!out) return "cannot write " + temp.string();
  }
  std::filesystem::rename(temp, file_, ec);
  if (ec) return "cannot replace " + file_.string() + ": " + ec.message();
  // Adopted only after the rename, so after a failed save the next merge still starts from the
  // previous saved states.
  saved_ = std::move(merged);
  return std::nullopt;
}

}  // namespace quorvel::app
