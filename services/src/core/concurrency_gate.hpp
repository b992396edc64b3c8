// A cap on how many requests of one kind are worked on at once. A slow kind (streamed replies,
// paintings, inpainting) holds a listener thread per request; capping it keeps threads free for
// everything else, so sign-in still answers while a page floods the slow path.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/error.hpp"

namespace quorvel::services {

class ConcurrencyGate {
public:
  // Held while one request is worked on; leaving (destruction) frees its place.
  class Pass {
  public:
    Pass(Pass&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
    Pass& operator=(Pass&&) = delete;
    Pass(const Pass&) = delete;
    ~Pass() {
      if (count_) count_->fetch_sub(1);
    }

  private:
    friend class ConcurrencyGate;
    explicit Pass(std::atomic<std::size_t>* count) : count_(count) {}
    std::atomic<std::size_t>* count_;
  };

  // `what` names the requests in the refusal ("streamed replies").
  ConcurrencyGate(std::size_t limit, std::string what) : limit_(limit), what_(std::move(what)) {}

  // A place, or nothing when `limit` requests are already inside.
  std::optional<Pass> enter() {
    auto inside = count_.load();
    do {
      if (inside >= limit_) return std::nullopt;
    } while (!count_.compare_exchange_weak(inside, inside + 1));
    return Pass(&count_);
  }

  // The answer for a request that found the gate full: 503 naming the limit.
  Error full() const {
    return {ErrorKind::Busy, "at most " + std::to_string(limit_) + " " + what_ + " at once; try again shortly"};
  }

  std::size_t inside() const { return count_.load(); }

private:
  std::size_t limit_;
  std::string what_;
  std::atomic<std::size_t> count_{0};
};

}  // namespace quorvel::services
