// quorvel-services: the local chat service, object store and UI server in one process.
// Takes no arguments; settings come from QUORVEL_* environment variables and are printed at
// start, followed by one "listening <name> <url>" line per listener. SIGINT or SIGTERM stops it
// cleanly.
#include <csignal>
#include <iostream>

#include "app/services.hpp"

int main() {
  using namespace quorvel::services;

  // Blocked before any thread starts, so only sigwait below ever sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  auto settings = settings_from(process_environment());
  if (!settings) {
    std::cerr << "quorvel-services: " << error_text(settings.error()) << "\n";
    return 2;
  }
  std::cout << "quorvel-services: settings\n";
  for (const auto& line : describe(settings.value())) std::cout << "  " << line << "\n";
  for (const auto& line : describe(settings.value().speech)) std::cout << "  " << line << "\n";

  auto services = Services::start(settings.value());
  if (!services) {
    std::cerr << "quorvel-services: cannot start: " << error_text(services.error()) << "\n";
    return 1;
  }
  for (const auto& line : services.value()->listening_lines()) std::cout << line << "\n";
  std::cout << std::flush;

  int received = 0;
  sigwait(&stop_signals, &received);
  std::cout << "quorvel-services: " << (received == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping" << std::endl;
  services.value()->stop();
  std::cout << "quorvel-services: stopped" << std::endl;
  return 0;
}
