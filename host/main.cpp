// The desktop host's entry point: no arguments, no configuration file.
#include "app/app.hpp"
#include "asset_table.hpp"
#include "platform/window_shell.hpp"
#ifdef QUORVEL_TEST_HOOK
#include "e2e/test_hook.hpp"
#endif
#ifdef QUORVEL_TEST_CAPTURE
#include <cstdlib>
#include <string_view>
#endif

int main() {
  auto shell = quorvel::platform::make_window_shell();
#ifdef QUORVEL_TEST_HOOK
  // Only the test build (quorvel_e2e_host) carries this.
  quorvel::e2e::TestHook hook(*shell);
#endif
  quorvel::app::RunOptions options;
#ifdef QUORVEL_TEST_CAPTURE
  // Only the test builds read this; the shipped `quorvel` always uses the real devices.
  const char* mock = std::getenv("QUORVEL_TEST_MOCK_CAPTURE");
  options.mock_capture_devices = mock && std::string_view(mock) == "1";
#endif
  return quorvel::app::run(*shell, quorvel::assets::embedded::table(), options);
}
