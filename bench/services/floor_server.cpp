// The floor of the data-path benchmark: the same HTTP library as the chat service answering
// the same bytes from memory, with no storage and no checks behind them.
//
//   quorvel-bench-floor <port> <threads> METHOD PATH FILE [METHOD PATH FILE ...]
//
// Each FILE's bytes are read once and answered, as JSON, to every METHOD request of PATH.
#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 3) % 3 != 0) {
    std::fprintf(stderr, "usage: %s <port> <threads> METHOD PATH FILE [METHOD PATH FILE ...]\n", argv[0]);
    return 2;
  }
  const int port = std::stoi(argv[1]);
  const auto threads = static_cast<std::size_t>(std::stoul(argv[2]));
  httplib::Server server;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  for (int i = 3; i + 2 < argc; i += 3) {
    std::ifstream in(argv[i + 2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i + 2]);
      return 2;
    }
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto answer = [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); };
    const std::string method = argv[i];
    if (method == "GET") server.Get(argv[i + 1], answer);
    else server.Post(argv[i + 1], answer);
  }
  std::printf("listening floor http://127.0.0.1:%d\n", port);
  std::fflush(stdout);
  return server.listen("127.0.0.1", port) ? 0 : 1;
}
