// Memory of a running host: Pss and Rss of its process and every process below it (the
// webview's web and network processes), read from /proc.
#pragma once

#include <cstddef>
#include <filesystem>

namespace quorvel::bench {

struct TreeMemory {
  long host_rss_kib = 0;
  long pss_kib = 0;  // host + children
  long rss_kib = 0;  // host + children
  std::size_t children = 0;
};

TreeMemory memory_of_tree(int pid);
// The newest process whose HOME is `home` and whose command starts with "quorvel"; -1 if none.
int host_pid_of(const std::filesystem::path& home);

}  // namespace quorvel::bench
