// Compiled only into the test build of the host (quorvel_e2e_host), never into the shipped
// executable: a control channel through which a test drives and reads the page.
#pragma once

#include <memory>

#include "platform/window_shell.hpp"

namespace quorvel::e2e {

// Listens on 127.0.0.1 at a free port and prints "test-hook <port>" on stderr. POST /eval with
// the body of an async JavaScript function runs it in the page's main world and answers
// {"ok": true, "value": <result as JSON>} or {"ok": false, "error": "<message>"}.
class TestHook {
 public:
  explicit TestHook(platform::WindowShell& shell);
  ~TestHook();
  TestHook(const TestHook&) = delete;
  TestHook& operator=(const TestHook&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::e2e
