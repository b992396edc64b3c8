/*
 * Measures the memory of a process tree through /proc and finds the process to start from. A
 * caller takes the pid that host_pid_of matches by environment and command name and hands it to
 * memory_of_tree, which walks down through children_of and adds up what kib reads for each
 * process. Nothing is cached, so each call sees the tree as it is at that moment.
 */
#include "process_memory.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace quorvel::bench {
namespace {

std::vector<int> children_of(int pid) {
  std::vector<int> out;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child; in >> child;) out.push_back(child);
  return out;
}

long kib(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string name;
  long value = 0;
  while (in >> name) {
    // The colon makes the match exact: "Pss" does not stop at "Pss_Dirty:".
    if (name == field + ":") {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  // An unreadable file or a missing field counts as 0, so a process that has exited adds nothing.
  return 0;
}

}  // namespace

TreeMemory memory_of_tree(int pid) {
  TreeMemory out;
  out.host_rss_kib = kib(pid, "Rss");
  std::vector<int> tree{pid};
  // Indexing, not iterators, because the body appends to the vector; the appended children are
  // visited in turn, down to the leaves.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (int child : children_of(tree[i])) tree.push_back(child);
    out.pss_kib += kib(tree[i], "Pss");
    out.rss_kib += kib(tree[i], "Rss");
  }
  out.children = tree.size() - 1;
  return out;
}

int host_pid_of(const fs::path& home) {
  int newest = -1;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream env(entry.path() / "environ");
    std::string text((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
    // The closing NUL ends the value, so a home of /tmp/a does not match /tmp/ab.
    if (text.find("HOME=" + home.string() + '\0') == std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    comm >> command;
    if (command.rfind("quorvel", 0) == 0) newest = std::max(newest, std::stoi(name));
  }
  return newest;
}

}  // namespace quorvel::bench
