// The time as the services read it; tests pass their own.
#pragma once

#include <cstdint>
#include <functional>

namespace quorvel::services {

struct Clock {
  std::function<std::int64_t()> now_seconds;
  std::function<std::int64_t()> now_millis;
};

Clock system_clock();

}  // namespace quorvel::services
