// The desktop host's entry point: no arguments, no configuration file.
#include "app/app.hpp"
#include "asset_table.hpp"
#include "platform/window_shell.hpp"

int main() {
  auto shell = quorvel::platform::make_window_shell();
  return quorvel::app::run(*shell, quorvel::assets::embedded::table());
}
