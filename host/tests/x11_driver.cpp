/*
 * Drives another program's windows over one Xlib connection, and sends mouse and key input by
 * running xdotool as a separate process. A test normally checks that the connection opened, waits
 * for a window by title, then passes its ID to the other methods. State requests travel as client
 * messages or property writes and are flushed without waiting for a reaction, so their effect has
 * to be polled for. An unmapped helper window, owned for the driver's lifetime, receives clipboard
 * data and stands in as the window manager's identity window.
 */
#include "x11_driver.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace quorvel::test {

// The error handler is process-wide, not per connection. If no display opens, helper_ stays 0 and
// connected() is false; the methods using display_ don't check this again.
X11Driver::X11Driver() {
  // Windows of a closing host vanish while we look at them; that is no reason to exit.
  XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  display_ = XOpenDisplay(nullptr);
  if (display_) {
    helper_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  }
}

X11Driver::~X11Driver() {
  if (display_) {
    // The root window outlives this client, so its properties must be deleted by hand, or
    // window_manager_running() would still report true afterwards. The compositor selection needs
    // no such step: it lapses when its owner window is destroyed.
    if (posing_) {
      const Window root = DefaultRootWindow(display_);
      XDeleteProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False));
      XDeleteProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False));
    }
    XDestroyWindow(display_, helper_);
    XCloseDisplay(display_);
  }
}

bool X11Driver::window_manager_running() {
  Atom type;
  int format;
  unsigned long items = 0, remaining;
  unsigned char* data = nullptr;
  // Reads one 32-bit unit, a single window ID. A missing property or one of another type gives
  // zero items. The announcement made by pose_as_compositing_desktop() counts too.
  XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False),
                     0, 1, False, XA_WINDOW, &type, &format, &items, &remaining, &data);
  if (data) XFree(data);
  return items > 0;
}

std::string X11Driver::title(Window w) {
  char* name = nullptr;
  std::string result;
  if (XFetchName(display_, w, &name) && name) {
    result = name;
    XFree(name);
  }
  return result;
}

// Searches depth first and stops at the first match. With depth 2 from the root it looks at the
// root's children, their children and one level below that. Windows that aren't viewable are
// skipped with their whole subtree, since nothing inside them can be viewable either.
std::optional<Window> X11Driver::find_window(Window parent, const std::string& wanted, int min_width, int depth) {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, parent, &root_return, &parent_return, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    // A window with the right title but too narrow isn't accepted, yet its children are still
    // searched.
    if (attributes.width >= min_width && title(children[i]) == wanted) {
      found = children[i];
    } else if (depth > 0) {
      // A window manager puts each client window inside a frame of its own.
      found = find_window(children[i], wanted, min_width, depth - 1);
    }
  }
  if (children) XFree(children);
  return found;
}

std::optional<Window> X11Driver::wait_for_window(const std::string& wanted, std::chrono::milliseconds timeout,
                                                 int min_width) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The search runs before the clock is checked, so even a zero timeout looks once.
  do {
    if (auto found = find_window(DefaultRootWindow(display_), wanted, min_width, 2)) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

// Any state other than "maximized" is sent as fullscreen. This is only a request: without a window
// manager listening on the root, nothing changes.
void X11Driver::change_wm_state(Window w, bool add, const std::string& state) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = add ? 1 : 0;
  const bool maximize = state == "maximized";
  event.xclient.data.l[1] = static_cast<long>(
      XInternAtom(display_, maximize ? "_NET_WM_STATE_MAXIMIZED_VERT" : "_NET_WM_STATE_FULLSCREEN", False));
  // Maximizing is two states, one per axis, and a single message can carry both. Fullscreen leaves
  // the second slot 0.
  event.xclient.data.l[2] = maximize ? static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)) : 0;
  event.xclient.data.l[3] = 2;  // as the pager or task bar asks on the user's behalf
  XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display_);
}

void X11Driver::set_wm_state_property(Window w, const std::string& state) {
  // Xlib takes format 32 data as an array of longs, which Atom matches, even where long is 64
  // bits. An empty list still replaces the property, clearing every earlier state.
  std::vector<Atom> atoms;
  if (state == "maximized") {
    atoms = {XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
             XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
  } else if (state == "fullscreen") {
    atoms = {XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False)};
  }
  XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  XFlush(display_);
}

void X11Driver::pose_as_compositing_desktop() {
  const Window root = DefaultRootWindow(display_);
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  // The root names the helper window, and the helper carries the same property naming itself.
  // Clients compare the two to tell a live window manager from a stale leftover.
  XChangeProperty(display_, root, check, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&helper_), 1);
  XChangeProperty(display_, helper_, check, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&helper_), 1);
  const Atom supported[] = {XInternAtom(display_, "_GTK_FRAME_EXTENTS", False),
                            XInternAtom(display_, "_NET_WM_STATE", False),
                            XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                            XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
  XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(supported), 4);
  XSetSelectionOwner(display_, XInternAtom(display_, "_NET_WM_CM_S0", False), helper_, CurrentTime);
  // Waits until the server has handled all of the above, so a client started after this call sees
  // the complete announcement. A flush would only send it.
  XSync(display_, False);
  posing_ = true;
}

Geometry X11Driver::geometry(Window w) {
  XWindowAttributes a{};
  XGetWindowAttributes(display_, w, &a);
  int x = 0, y = 0;
  Window child;
  // The attributes give a position relative to the parent, which may be a frame, so the window's
  // origin is translated to root coordinates. A client at (4, 28) in a borderless frame at (100,
  // 100) yields (104, 128).
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

void X11Driver::move_resize(Window w, const Geometry& g) {
  XMoveResizeWindow(display_, w, g.x, g.y, static_cast<unsigned>(g.width), static_cast<unsigned>(g.height));
  XFlush(display_);
}

void X11Driver::iconify(Window w) {
  XIconifyWindow(display_, w, DefaultScreen(display_));
  XFlush(display_);
}

bool X11Driver::viewable(Window w) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
}

void X11Driver::request_close(Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // which decides for itself whether to close.
  XSendEvent(display_, w, False, NoEventMask, &event);
  XFlush(display_);
}

// Asks the owner to convert the selection into a property on the helper window, then polls for its
// reply. No owner, a refusal and a timeout all give nullopt, while an empty text gives an empty
// string.
std::optional<std::string> X11Driver::clipboard_text(std::chrono::milliseconds timeout) {
  const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  const Atom property = XInternAtom(display_, "QUORVEL_TEST_CLIPBOARD", False);
  if (XGetSelectionOwner(display_, clipboard) == None) return std::nullopt;
  XConvertSelection(display_, clipboard, utf8, property, helper_, CurrentTime);
  XFlush(display_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  XEvent event;
  while (std::chrono::steady_clock::now() < deadline) {
    // This check doesn't block, unlike XNextEvent, so the deadline holds even if the owner never
    // answers.
    if (!XCheckTypedWindowEvent(display_, helper_, SelectionNotify, &event)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (event.xselection.property == None) return std::nullopt;
    Atom type;
    int format;
    unsigned long items, remaining;
    unsigned char* data = nullptr;
    // The length is in 32-bit units and large enough to read everything at once. True deletes the
    // property after reading, so the next call starts without old data.
    XGetWindowProperty(display_, helper_, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &items,
                       &remaining, &data);
    std::string text = data ? std::string(reinterpret_cast<char*>(data), items) : std::string();
    if (data) XFree(data);
    return text;
  }
  return std::nullopt;
}

bool X11Driver::click(Window w, int x, int y) {
  const std::string id = std::to_string(w);
  const std::string command = "xdotool mousemove --sync --window " + id + " " + std::to_string(x) + " " +
                              std::to_string(y) + " click 1";
  return std::system(command.c_str()) == 0;
}

// The server keeps the button down after xdotool exits, so each call needs a matching
// release_button(), which acts wherever the pointer is by then.
bool X11Driver::press_button(Window w, int x, int y) {
  const std::string command = "xdotool mousemove --sync --window " + std::to_string(w) + " " + std::to_string(x) +
                              " " + std::to_string(y) + " mousedown 1";
  return std::system(command.c_str()) == 0;
}

bool X11Driver::release_button() { return std::system("xdotool mouseup 1") == 0; }

bool X11Driver::type(Window w, const std::string& text) {
  // No shell in between: the text reaches xdotool as one argument, whatever it holds.
  const std::string id = std::to_string(w);
  // Focus comes first because the keys go to the focused window. The "--" ends the options, so
  // text starting with a dash is typed too. Keys are 15 ms apart: 200 characters take about 3
  // seconds.
  const char* argv[] = {"xdotool", "windowfocus", "--sync", id.c_str(), "type", "--clearmodifiers", "--delay", "15",
                        "--", text.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  // Blocks until all text is typed and reaps the child. Death by a signal counts as failure below.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The shell splits keys at spaces, so "Tab Return" presses two keys in turn, while "ctrl+c" is one
// chord.
bool X11Driver::press(Window w, const std::string& keys) {
  const std::string id = std::to_string(w);
  const std::string command = "xdotool windowfocus --sync " + id + " key --clearmodifiers " + keys;
  return std::system(command.c_str()) == 0;
}

}  // namespace quorvel::test
