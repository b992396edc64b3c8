// Cold start of the host to first paint, and its memory once the page has loaded.
//   host_startup_probe <host executable> [runs]   (needs an X display: see startup.sh)
// First paint: the first screenshot (XGetImage, polled every few ms) of the window that
// holds more than one colour. Memory: Pss and Rss of the host and its webview processes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_process.hpp"
#include "process_memory.hpp"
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
    const auto memory = quorvel::bench::memory_of_tree(quorvel::bench::host_pid_of(home));
    std::printf("run %d: window mapped %lld ms, first paint %lld ms; after load: host RSS %ld MiB, "
                "host + %zu webview processes PSS %ld MiB (RSS %ld MiB)\n",
                run, static_cast<long long>(duration_cast<milliseconds>(mapped - start).count()),
                static_cast<long long>(duration_cast<milliseconds>(painted - start).count()),
                memory.host_rss_kib / 1024, memory.children, memory.pss_kib / 1024, memory.rss_kib / 1024);
    std::fflush(stdout);
    x.request_close(*window);
    process->wait(seconds(30));
    process.reset();
    fs::remove_all(home);
  }
  XCloseDisplay(display);
  return 0;
}
