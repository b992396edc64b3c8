// Cold start of the host to first paint, and its memory once the page has loaded.
//   host_startup_probe <host executable> [runs]   (needs an X display: see startup.sh)
// First paint: the first screenshot (XGetImage, polled every few ms) of the window that
// holds more than one colour. Memory: Pss and Rss of the host and its webview processes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_process.hpp"
#include "x11_driver.hpp"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

bool shows_more_than_one_colour(Display* display, Window window, int width, int height) {
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool varied = false;
  for (int y = 0; y < height && !varied; y += 2) {
    for (int x = 0; x < width && !varied; x += 2) varied = XGetPixel(image, x, y) != first;
  }
  XDestroyImage(image);
  return varied;
}

std::vector<int> children_of(int pid) {
  std::vector<int> out;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child; in >> child;) out.push_back(child);
  return out;
}

long kib(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string name;
  long value = 0;
  while (in >> name) {
    if (name == field + ":") {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

int host_pid_of(const std::string& home) {
  // The newest process whose HOME is ours and whose command is the host.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream env(entry.path() / "environ");
    std::string text((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
    if (text.find("HOME=" + home + '\0') == std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    comm >> command;
    if (command.rfind("quorvel", 0) == 0) return std::stoi(name);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: host_startup_probe <host executable> [runs]\n");
    return 2;
  }
  const fs::path host = fs::absolute(argv[1]);
  const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
  quorvel::test::X11Driver x;
  Display* display = XOpenDisplay(nullptr);
  if (!x.connected() || !display) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  for (int run = 1; run <= runs; ++run) {
    const fs::path home = fs::temp_directory_path() / ("quorvel-startup-" + std::to_string(run));
    fs::remove_all(home);
    const auto start = steady_clock::now();
    auto process = std::make_unique<quorvel::test::HostProcess>(host, home);
    const auto window = x.wait_for_window("Quorvel", seconds(60), 100);
    const auto mapped = steady_clock::now();
    if (!window) {
      std::fprintf(stderr, "run %d: no window\n", run);
      return 1;
    }
    const auto g = x.geometry(*window);
    auto painted = mapped;
    while (steady_clock::now() - start < seconds(60)) {
      if (shows_more_than_one_colour(display, *window, g.width, g.height)) {
        painted = steady_clock::now();
        break;
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    std::this_thread::sleep_for(seconds(3));  // the page's scripts finish loading
    const int pid = host_pid_of(home.string());
    long pss = 0, rss = 0;
    std::vector<int> tree{pid};
    for (std::size_t i = 0; i < tree.size(); ++i) {
      for (int child : children_of(tree[i])) tree.push_back(child);
      pss += kib(tree[i], "Pss");
      rss += kib(tree[i], "Rss");
    }
    std::printf("run %d: window mapped %lld ms, first paint %lld ms; after load: host RSS %ld MiB, "
                "host + %zu webview processes PSS %ld MiB (RSS %ld MiB)\n",
                run, static_cast<long long>(duration_cast<milliseconds>(mapped - start).count()),
                static_cast<long long>(duration_cast<milliseconds>(painted - start).count()),
                kib(pid, "Rss") / 1024, tree.size() - 1, pss / 1024, rss / 1024);
    std::fflush(stdout);
    x.request_close(*window);
    process->wait(seconds(30));
    process.reset();
    fs::remove_all(home);
  }
  XCloseDisplay(display);
  return 0;
}
