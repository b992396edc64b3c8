// A small X11 client for driving the host window in tests: find windows, read and change
// their geometry, close them as a window manager would, read the clipboard, and click or
// press keys through xdotool (real input events, so pages see user gestures).
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::test {

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class X11Driver {
 public:
  X11Driver();
  ~X11Driver();
  X11Driver(const X11Driver&) = delete;
  X11Driver& operator=(const X11Driver&) = delete;

  bool connected() const { return display_ != nullptr; }

  // Whether a window manager has announced itself on the root window.
  bool window_manager_running();
  // A mapped top-level window with this exact title, waiting up to `timeout`.
  std::optional<Window> wait_for_window(const std::string& title, std::chrono::milliseconds timeout,
                                        int min_width = 50);
  std::string title(Window w);
  Geometry geometry(Window w);
  void move_resize(Window w, const Geometry& g);
  // Asks the window manager to add or remove "maximized" or "fullscreen", as its title-bar
  // buttons and menus do.
  void change_wm_state(Window w, bool add, const std::string& state);
  // Writes the window's _NET_WM_STATE as a window manager does once it has changed the state
  // ("maximized" or "fullscreen"; empty for a normal window). The client reads it from there.
  void set_wm_state_property(Window w, const std::string& state);
  // Announces a compositing desktop whose window manager draws client-side shadows (it owns
  // _NET_WM_CM_S0 and lists _GTK_FRAME_EXTENTS as supported), as GNOME's does, without
  // managing any window. GTK then draws its own title bar and shadow inside the X window.
  // Undone when the driver goes.
  void pose_as_compositing_desktop();
  // Minimises the window as the window manager's button does; whether it is shown now.
  void iconify(Window w);
  bool viewable(Window w);
  // Sends WM_DELETE_WINDOW, as the close button of a window manager does.
  void request_close(Window w);
  // The CLIPBOARD selection as UTF-8 text, or nullopt when nobody owns it.
  std::optional<std::string> clipboard_text(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Real input through xdotool.
  static bool click(Window w, int x, int y);
  // Presses the left button at (x, y) of `w` and keeps it down until release_button().
  static bool press_button(Window w, int x, int y);
  static bool release_button();
  static bool press(Window w, const std::string& keys);
  // Types `text` as key strokes into the focused widget of `w` (any Unicode text).
  static bool type(Window w, const std::string& text);

 private:
  std::optional<Window> find_window(Window parent, const std::string& wanted, int min_width, int depth);

  Display* display_ = nullptr;
  Window helper_ = 0;
  bool posing_ = false;
};

}  // namespace quorvel::test
