// Holds many streamed chat replies open at once against a running chat service and reports
// first-byte and completion latency. Run from a second process on loopback (see run.sh).
//
//   quorvel-bench-streams <chat-port> [streams=200] [path-prefix=/quorvel]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Result of one stream, written by its own thread. A first_byte_ms of -1 means that no body data
// came; failure stays empty when ok is true.
struct Outcome {
  double first_byte_ms = -1;
  double complete_ms = -1;
  bool ok = false;
  std::string failure;
};

// Nearest rank on a sorted copy: for 200 values, p = 0.99 gives 197.51, so index 197. An empty
// list gives 0, which is what the report shows when every stream failed.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void report(const char* name, const std::vector<double>& values) {
  std::printf("%-22s p50 %8.1f ms   p90 %8.1f ms   p99 %8.1f ms   max %8.1f ms\n", name, percentile(values, 0.5),
              percentile(values, 0.9), percentile(values, 0.99), percentile(values, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <chat-port> [streams] [path-prefix]\n", argv[0]);
    return 2;
  }
  const int port = std::stoi(argv[1]);
  const int streams = argc > 2 ? std::stoi(argv[2]) : 200;
  const std::string prefix = argc > 3 ? argv[3] : "/quorvel";
  const std::string body =
      R"({"messages":[{"role":"user","content":"Explain how a hash map works."}],"stream":true,)"
      R"("model":"qwen-turbo","temperature":0.5,"top_p":1,"presence_penalty":0,"frequency_penalty":0,"provider":"LangChain"})";

  // Sized once and never resized, because each thread keeps a pointer to its own element. No two
  // threads share an element, so the writes need no lock.
  std::vector<Outcome> outcomes(static_cast<std::size_t>(streams));
  std::atomic<int> open{0};
  std::atomic<int> peak_open{0};
  std::mutex gate_mutex;
  std::condition_variable gate;
  // Guarded by gate_mutex, as is the write to start.
  bool go = false;
  Clock::time_point start;

  std::vector<std::thread> threads;
  threads.reserve(outcomes.size());
  for (auto& outcome : outcomes) {
    threads.emplace_back([&, out = &outcome] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(std::chrono::seconds(120));
      client.set_connection_timeout(std::chrono::seconds(30));
      {
        std::unique_lock lock(gate_mutex);
        // The predicate lets a thread that gets here after the notify go straight through instead
        // of waiting for good.
        gate.wait(lock, [&] { return go; });
      }
      httplib::Request req;
      req.method = "POST";
      req.path = prefix + "/public/chat/gpt/v1/chat/completions";
      req.body = body;
      req.set_header("Content-Type", "application/json");
      std::string received;
      bool counted = false;
      // Runs for each piece of the body as it arrives. The first piece sets the first-byte time
      // and counts the stream as open; returning true keeps the transfer going.
      req.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
        if (!counted) {
          counted = true;
          out->first_byte_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
          const int now_open = ++open;
          int seen = peak_open.load();
          // Raises the peak without a lock. If this thread has 7 and saw 5 but another has just
          // stored 6, the exchange fails, seen becomes 6 and it tries again; had the other stored
          // 8, the loop would end.
          while (now_open > seen && !peak_open.compare_exchange_weak(seen, now_open)) {
          }
        }
        received.append(data, length);
        return true;
      };
      const auto result = client.send(req);
      // Only streams that were counted are taken off, so open returns to 0.
      if (counted) --open;
      out->complete_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      // The end marker is looked for in the whole body, since it may be split between two pieces.
      // A reply that stops early is a failure even with status 200.
      out->ok = result && result->status == 200 && received.find("data: [DONE]") != std::string::npos;
      if (!result) {
        out->failure = httplib::to_string(result.error());
      } else if (!out->ok) {
        out->failure = "HTTP " + std::to_string(result->status) + (counted ? ", no [DONE]" : "");
      }
    });
  }
  {
    std::lock_guard lock(gate_mutex);
    // Set before go and under the same lock, so every thread that passes the gate sees it. All
    // latencies count from this one moment and include connecting, which the client does when it
    // sends.
    start = Clock::now();
    go = true;
  }
  gate.notify_all();
  // After the joins no thread touches outcomes, so the code below reads it without a lock.
  for (auto& thread : threads) thread.join();
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  std::vector<double> first_byte;
  std::vector<double> complete;
  int failed = 0;
  std::map<std::string, int> failures;
  for (const auto& outcome : outcomes) {
    // Failed streams are grouped by reason and kept out of the percentiles, so quick errors cannot
    // make the latencies look better.
    if (!outcome.ok) {
      ++failed;
      ++failures[outcome.failure];
      continue;
    }
    first_byte.push_back(outcome.first_byte_ms);
    complete.push_back(outcome.complete_ms);
  }
  std::printf("streams %d, completed %zu, failed %d, held open at once (peak) %d, wall %.1f ms\n", streams,
              complete.size(), failed, peak_open.load(), wall);
  for (const auto& [reason, count] : failures) std::printf("  failed: %d x %s\n", count, reason.c_str());
  report("first byte", first_byte);
  report("completion", complete);
  return failed == 0 ? 0 : 1;
}
