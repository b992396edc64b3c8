// Completions through an OpenAI-compatible upstream: a small in-test server plays the upstream
// and the services stream its answer through.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

const std::string kStream = "/public/chat/gpt/v1/chat/completions";
const std::string kInvoke = "/public/chat/gpt/invoke/v1/chat/completions";

// The upstream: answers "/v1/chat/completions" as the test tells it and records what it got.
class FakeUpstream {
public:
  // Refuse and WholeJson return a fixed body, while the other four fall through to the event
  // stream. Of those, BreakOff and HangAfterFirstPiece change its course part way, and
  // HangBeforeHeaders delays it from the start.
  enum class Behaviour { Stream, Refuse, BreakOff, WholeJson, HangBeforeHeaders, HangAfterFirstPiece };

  FakeUpstream() {
    server_.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The handler runs on a server thread while the test reads these fields from its own, so
        // both sides take the mutex. A body that is not JSON parses to a discarded value instead
        // of throwing, which is not null and so still wakes wait_for_request().
        std::lock_guard lock(mutex_);
        last_body_ = Json::parse(req.body, nullptr, false);
        last_authorization_ = req.get_header_value("Authorization");
      }
      received_.notify_all();
      if (behaviour_ == Behaviour::HangBeforeHeaders) hang();
      switch (behaviour_) {
        case Behaviour::Refuse:
          res.status = 429;
          res.set_content(R"({"error":{"message":"rate limited"}})", "application/json");
          return;
        case Behaviour::WholeJson:
          res.set_content(R"({"choices":[{"message":{"role":"assistant","content":"whole answer"}}]})",
                          "application/json");
          return;
        default:
          break;
      }
      // Copied into locals because the provider runs after this handler has returned; a later
      // behave() then leaves an answer already under way unchanged.
      const bool break_off = behaviour_ == Behaviour::BreakOff;
      const bool hang_after_first = behaviour_ == Behaviour::HangAfterFirstPiece;
      // httplib calls the provider again and again until it reports done or returns false. Each
      // call writes one piece, and the captured counter remembers how far the answer has come.
      res.set_chunked_content_provider("text/event-stream", [this, break_off, hang_after_first, sent = 0](
                                                                std::size_t, httplib::DataSink& sink) mutable {
        static const char* pieces[] = {"Hel", "lo ", "from ", "upstream"};
        if (sent < 4) {
          // Returning false drops the connection without the closing chunk. With sent == 2, "Hel"
          // and "lo " have gone out, so the client holds "Hello " and an unfinished body.
          if (break_off && sent == 2) return false;
          if (hang_after_first && sent == 1) hang();
          // The pieces end in CRLF pairs while the closing events below use bare LF, so the reader
          // has to accept both line endings.
          const std::string event = std::string("data: {\"choices\":[{\"delta\":{\"content\":\"") + pieces[sent++] +
                                    "\"}}]}\r\n\r\n";
          return sink.write(event.data(), event.size());
        }
        // A line starting with a colon is a comment in an event stream and must not show up as
        // content.
        const std::string done = ": keep-alive comment\n\ndata: [DONE]\n\n";
        sink.write(done.data(), done.size());
        sink.done();
        return true;
      });
    });
    // Binding before the thread starts means the port is known at once, and letting the system
    // pick it avoids clashes with other servers.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Releasing comes first: a handler still in hang() would otherwise keep the server thread, and
  // so the join, waiting for up to 20 s.
  ~FakeUpstream() {
    release();
    server_.stop();
    thread_.join();
  }

  // Holds an answer until released; gives up after 20 s and says so.
  void hang() {
    std::unique_lock lock(mutex_);
    // The predicate covers a release that came before the wait as well as spurious wake-ups.
    // Nothing resets release_, so after one release later hangs return immediately.
    if (!released_.wait_for(lock, std::chrono::seconds(20), [&] { return release_; })) hang_ran_out_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  bool hang_ran_out() {
    std::lock_guard lock(mutex_);
    return hang_ran_out_;
  }
  // Relies on last_body_ being null until the first request. It is not cleared afterwards, so
  // later calls return true at once; false means 20 s passed without a request.
  bool wait_for_request() {
    std::unique_lock lock(mutex_);
    return received_.wait_for(lock, std::chrono::seconds(20), [&] { return !last_body_.is_null(); });
  }

  // Ends in "/v1", so the client has to append "/chat/completions" to reach the handler.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }
  void behave(Behaviour behaviour) { behaviour_ = behaviour; }
  Json last_body() {
    std::lock_guard lock(mutex_);
    return last_body_;
  }
  std::string last_authorization() {
    std::lock_guard lock(mutex_);
    return last_authorization_;
  }

private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<Behaviour> behaviour_{Behaviour::Stream};
  std::mutex mutex_;
  std::condition_variable received_;
  std::condition_variable released_;
  bool release_ = false;
  bool hang_ran_out_ = false;
  Json last_body_;
  std::string last_authorization_;
};

// The extra braces make "messages" an array holding one object. "provider" is there to check that
// it is not passed on to the upstream.
Json question(const std::string& model) {
  return {{"messages", {{{"role", "user"}, {"content", "hi"}}}}, {"stream", true},       {"model", model},
          {"temperature", 0.3},                                    {"top_p", 0.9},         {"presence_penalty", 0.1},
          {"frequency_penalty", 0.2},                              {"provider", "LangChain"}};
}

// The service's own events carry the text in a top-level "content", unlike the upstream's choices
// and delta. An event without a string there throws, which fails the test.
std::string joined_content(const std::string& body) {
  std::string text;
  for (const auto& data : event_data(body)) {
    if (data == "[DONE]") continue;
    text += Json::parse(data)["content"].get<std::string>();
  }
  return text;
}

class UpstreamTest : public ::testing::Test {
protected:
  UpstreamTest()
      : services_([this] {
          auto settings = test_settings(data_.path());
          settings.upstream_url = upstream_.url();
          settings.upstream_key = "test-key-123";
          settings.upstream_models = {{"qwen-turbo", "tiny-model"}, {"*", "fallback-model"}};
          return settings;
        }()) {}
  // Declaration order matters: the initializer of services_ reads the upstream's port and the
  // directory's path, so both must exist first. Destruction runs in reverse, so the services go
  // before what they use.
  FakeUpstream upstream_;
  TempDir data_;
  TestServices services_;
};

TEST_F(UpstreamTest, streams_the_upstream_answer_through_with_mapped_model_and_key) {
  const auto reply = services_.stream(kStream, question("qwen-turbo").dump());
  EXPECT_EQ(reply.status, 200);
  EXPECT_FALSE(reply.broken);
  EXPECT_EQ(joined_content(reply.body), "Hello from upstream");
  EXPECT_EQ(event_data(reply.body).back(), "[DONE]");

  const auto sent = upstream_.last_body();
  EXPECT_EQ(sent["model"], "tiny-model");
  EXPECT_EQ(sent["stream"], true);
  EXPECT_EQ(sent["temperature"], 0.3);
  EXPECT_EQ(sent["top_p"], 0.9);
  EXPECT_EQ(sent["messages"][0]["content"], "hi");
  EXPECT_FALSE(sent.contains("provider"));
  EXPECT_EQ(upstream_.last_authorization(), "Bearer test-key-123");
}

TEST_F(UpstreamTest, unmapped_models_use_the_catch_all_entry) {
  services_.stream(kStream, question("qwen-max").dump());
  EXPECT_EQ(upstream_.last_body()["model"], "fallback-model");
}

// The client asks for no streaming, yet the upstream still sends four pieces; the service must
// join them and give the text both at the top level and in the choices layout.
TEST_F(UpstreamTest, invoke_path_collects_the_streamed_upstream_answer) {
  auto body = question("qwen-turbo");
  body["stream"] = false;
  const auto answer = json_of(services_.request("POST", kInvoke, body.dump()));
  EXPECT_EQ(answer["content"], "Hello from upstream");
  EXPECT_EQ(answer["choices"][0]["message"]["content"], "Hello from upstream");
}

TEST_F(UpstreamTest, an_upstream_that_answers_whole_json_still_works) {
  upstream_.behave(FakeUpstream::Behaviour::WholeJson);
  const auto reply = services_.stream(kStream, question("qwen-turbo").dump());
  EXPECT_EQ(joined_content(reply.body), "whole answer");
}

// The upstream's 429 must not reach the client as such, but its error message must survive inside
// the 502.
TEST_F(UpstreamTest, an_upstream_refusal_becomes_a_502_with_its_reason) {
  upstream_.behave(FakeUpstream::Behaviour::Refuse);
  const auto reply = services_.request("POST", kStream, question("qwen-turbo").dump());
  expect_error(reply, 502);
  EXPECT_NE(json_of(reply)["message"].get<std::string>().find("rate limited"), std::string::npos);
}

// Text has already been passed on under status 200 when the upstream fails, so the failure can
// show only as a broken reply.
TEST_F(UpstreamTest, an_upstream_that_breaks_off_breaks_the_reply_too) {
  upstream_.behave(FakeUpstream::Behaviour::BreakOff);
  const auto reply = services_.stream(kStream, question("qwen-turbo").dump());
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.broken);
  EXPECT_EQ(joined_content(reply.body), "Hello ");
}

// A stop must not wait for an upstream that keeps a reply waiting, before or after its headers.
TEST_F(UpstreamTest, stopping_the_service_ends_replies_waiting_for_the_upstream) {
  for (const auto behaviour : {FakeUpstream::Behaviour::HangBeforeHeaders, FakeUpstream::Behaviour::HangAfterFirstPiece}) {
    SCOPED_TRACE(behaviour == FakeUpstream::Behaviour::HangBeforeHeaders ? "before headers" : "after a piece");
    FakeUpstream upstream;
    upstream.behave(behaviour);
    TempDir data;
    auto settings = test_settings(data.path());
    settings.upstream_url = upstream.url();
    TestServices services(settings);
    // The call blocks while the upstream hangs, so it needs its own thread to leave this one free
    // to stop the service.
    std::thread asker([&] { services.stream(kStream, question("qwen-turbo").dump()); });
    // Without this wait, the stop could come before the request reached the upstream and the test
    // would prove nothing.
    ASSERT_TRUE(upstream.wait_for_request());
    services.services().stop();
    EXPECT_FALSE(upstream.hang_ran_out());  // the stop came back while the upstream still held on
    upstream.release();
    asker.join();
  }
}

// Stands outside the fixture because it needs no fake upstream. A failed connection gives the same
// status as a refusal.
TEST(UpstreamUnreachableTest, an_unreachable_upstream_is_a_502) {
  TempDir data;
  auto settings = test_settings(data.path());
  settings.upstream_url = "http://127.0.0.1:9";  // discard port: nothing listens
  TestServices services(settings);
  expect_error(services.request("POST", kStream, question("qwen-turbo").dump()), 502);
}

}  // namespace
}  // namespace quorvel::services::testing
