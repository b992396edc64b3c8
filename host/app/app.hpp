// Start-up: builds the configuration, restores the window, serves the embedded front end
// and runs until the window closes.
#pragma once

#include "asset_table.hpp"
#include "platform/window_shell.hpp"

namespace quorvel::app {

// What only test builds of the host change.
struct RunOptions {
  // WebKit's mock capture devices in place of real ones (a test display has no microphone).
  bool mock_capture_devices = false;
};

// The process's exit code. A shell that cannot start ends the process with a fatal message.
int run(platform::WindowShell& shell, const assets::AssetTable& table, const RunOptions& options = {});

}  // namespace quorvel::app
