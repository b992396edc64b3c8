// Heavy picture work (painting, inpainting) runs on a thread of its own at a lower CPU priority,
// so that on a machine with few cores sign-in, sessions and streamed replies keep their pace
// while pictures are made. A thread cannot raise its priority again without privileges, so the
// work gets a fresh thread rather than lowering a listener's.
#pragma once

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "core/concurrency_gate.hpp"

namespace quorvel::services {

// Niceness of the heavy-work threads (the listeners run at 0).
inline constexpr int kHeavyWorkNiceness = 10;

// Runs `work` on a new thread at kHeavyWorkNiceness and waits for it; exceptions travel back.
template <class Work>
void run_at_low_priority(Work&& work) {
  std::exception_ptr failure;
  std::thread([&] {
    // Linux sets the niceness per thread when given the thread's id; failing leaves it as it was.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kHeavyWorkNiceness);
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }).join();
  if (failure) std::rethrow_exception(failure);
}

// A request handler for heavy work: refused through `send` when `gate` is full, else run at low
// priority while holding its place.
template <class Send, class Handler>
auto heavy_work_handler(std::shared_ptr<ConcurrencyGate> gate, Send send, Handler handler) {
  return [gate = std::move(gate), send, handler](const auto& req, auto& res) {
    auto pass = gate->enter();
    if (!pass) return send(res, gate->full());
    run_at_low_priority([&] { handler(req, res); });
  };
}

}  // namespace quorvel::services
