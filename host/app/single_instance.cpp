/*
 * Uses a listening Unix socket as both the lock and the doorbell of a profile. Binding the address
 * is the claim, and a process that cannot bind may connect to the same address and send one fixed
 * message. The owner's thread waits in serve for such messages, and a pipe wakes it when the
 * object is destroyed.
 */
#include "single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "identity.hpp"

namespace quorvel::app {
namespace {

// An abstract socket address (no file to leave behind; it goes when the process ends, even when
// killed), unique to the identifier and the profile's configuration folder.
sockaddr_un address_for(const std::filesystem::path& config_dir, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Canonical form lets different spellings of one folder give the same address, and the weak
  // variant accepts a folder that does not exist yet.
  const std::string folder = std::filesystem::weakly_canonical(config_dir).string();
  const std::string name = std::string(kIdentifier) + "-" + std::to_string(std::hash<std::string>{}(folder));
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // An abstract name begins with a zero byte and is delimited by length alone. Counting the whole
  // of sun_path would make the trailing zeros part of the name.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

constexpr char kActivate[] = "activate\n";

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::filesystem::path& config_dir,
                                                      std::function<void()> on_activate) {
  socklen_t length = 0;
  const sockaddr_un address = address_for(config_dir, length);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    // Null means either that the address is taken or that the socket calls failed. The caller
    // tells them apart by whether activate_running reaches anyone.
    return nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(fd, std::move(on_activate)));
}

bool SingleInstance::activate_running(const std::filesystem::path& config_dir) {
  socklen_t length = 0;
  const sockaddr_un address = address_for(config_dir, length);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // MSG_NOSIGNAL turns a peer that has gone away into a failed send, where a SIGPIPE would end the
  // process.
  bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
              ::send(fd, kActivate, sizeof kActivate - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kActivate - 1);
  ::close(fd);
  return sent;
}

SingleInstance::SingleInstance(int socket, std::function<void()> on_activate)
    : socket_(socket), on_activate_(std::move(on_activate)) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  // Started last, because serve uses the socket, the pipe and the callback at once.
  thread_ = std::thread([this] { serve(); });
}

SingleInstance::~SingleInstance() {
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  // The thread must have ended before the descriptors it polls are closed.
  if (thread_.joinable()) thread_.join();
  ::close(socket_);
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void SingleInstance::serve() {
  for (;;) {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // An interrupted poll is simply repeated.
    if (::poll(fds, wake_[0] >= 0 ? 2 : 1, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Anything but the one request is ignored; a start that connects and says nothing is
    // given a second, not forever.
    pollfd wait_for_request{client, POLLIN, 0};
    char buffer[sizeof kActivate] = {};
    const bool asked = ::poll(&wait_for_request, 1, 1000) > 0 &&
                       ::recv(client, buffer, sizeof kActivate - 1, 0) == static_cast<ssize_t>(sizeof kActivate - 1) &&
                       std::memcmp(buffer, kActivate, sizeof kActivate - 1) == 0;
    ::close(client);
    // Runs on this thread, so the callback has to hand window work over to the window's own
    // thread.
    if (asked && on_activate_) on_activate_();
  }
}

}  // namespace quorvel::app
