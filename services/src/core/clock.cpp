/*
 * Builds the services' real clock: both readings come from the system's wall clock, so they follow
 * changes to its setting and can step backwards.
 */
#include "core/clock.hpp"

#include <chrono>

namespace quorvel::services {

Clock system_clock() {
  return Clock{
      [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
      },
      [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      },
  };
}

}  // namespace quorvel::services
