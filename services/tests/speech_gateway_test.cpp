// The speech gateway over real sockets, with a WebSocket client of its own: tokens, the
// transcription and synthesis conversations, bad input, clients that vanish, and relaying to an
// upstream gateway.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <thread>

#include "core/limits.hpp"
#include "speech/gateway.hpp"
#include "speech/synthesizer.hpp"
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct Frame {
  bool binary = false;
  std::string data;
  Json json() const { return Json::parse(data, nullptr, false); }
  std::string name() const {
    const auto j = json();
    return j.is_object() && j.contains("header") ? j["header"].value("name", "") : "";
  }
};

// A blocking client; every read gives up after a few seconds so a silent gateway fails the test
// instead of hanging it.
class Client {
public:
  Client(int port, const std::string& target) : ws_(io_) {
    tcp::resolver resolver(io_);
    beast::get_lowest_layer(ws_).connect(*resolver.resolve("127.0.0.1", std::to_string(port)).begin());
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(20));
    ws_.handshake("127.0.0.1", target);
  }

  void send(const Json& message) {
    ws_.text(true);
    ws_.write(asio::buffer(message.dump()));
  }
  void send_text(const std::string& text) {
    ws_.text(true);
    ws_.write(asio::buffer(text));
  }
  void send_binary(const std::string& bytes) {
    ws_.binary(true);
    ws_.write(asio::buffer(bytes));
  }

  // The next frame, or nothing when the connection was closed (see close_reason()).
  std::optional<Frame> read() {
    beast::flat_buffer buffer;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(20));
    ws_.read(buffer, ec);
    if (ec) {
      closed_ = ec == websocket::error::closed;
      return std::nullopt;
    }
    return Frame{ws_.got_binary(), beast::buffers_to_string(buffer.data())};
  }

  // Frames up to and including the first text event named `name`.
  std::vector<Frame> read_until(const std::string& name) {
    std::vector<Frame> frames;
    while (auto frame = read()) {
      frames.push_back(*frame);
      if (!frame->binary && frame->name() == name) break;
    }
    return frames;
  }

  bool closed_by_gateway() const { return closed_; }
  websocket::close_reason close_reason() const { return ws_.reason(); }

  // Drops the TCP connection without a closing handshake.
  void vanish() { beast::get_lowest_layer(ws_).socket().close(); }

private:
  asio::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  bool closed_ = false;
};

Json control(const std::string& name_space, const std::string& name, Json payload = Json::object()) {
  return {{"header",
           {{"namespace", name_space},
            {"name", name},
            {"appkey", "0123456789abcdef"},
            {"message_id", "0123456789abcdef0123456789abcdef"},
            {"task_id", "fedcba9876543210fedcba9876543210"}}},
          {"payload", std::move(payload)}};
}

Json start_transcription() {
  return control("SpeechTranscriber", "StartTranscription",
                 {{"format", "PCM"},
                  {"sample_rate", 16000},
                  {"enable_intermediate_result", false},
                  {"enable_punctuation_prediction", true},
                  {"enable_inverse_text_normalization", true},
                  {"max_sentence_silence", 500}});
}

Json start_synthesis(const std::string& text, const std::string& voice = "xiaoyun") {
  return control("SpeechSynthesizer", "StartSynthesis",
                 {{"voice", voice},
                  {"text", text},
                  {"format", "MP3"},
                  {"sample_rate", 16000},
                  {"volume", 100},
                  {"speech_rate", 0},
                  {"pitch_rate", 0},
                  {"enable_subtitle", true},
                  {"platform", "javascript"}});
}

// "hello world" spoken by espeak-ng, reduced to 16 kHz 16-bit little-endian PCM, with half a second
// of silence on each side.
std::string spoken_pcm(const std::string& text) {
  auto& synthesizer = Synthesizer::instance();
  auto pcm = synthesizer.speak_pcm(text, {"en-us", ""});
  EXPECT_TRUE(pcm) << (pcm ? "" : pcm.error().detail);
  if (!pcm) return {};
  const double step = synthesizer.pcm_sample_rate() / 16000.0;
  std::string bytes(16000, '\0');
  for (double at = 0; at + 1 < pcm.value().size(); at += step) {
    // Linear interpolation; the recogniser needs no better.
    const auto i = static_cast<std::size_t>(at);
    const double frac = at - static_cast<double>(i);
    const auto sample = static_cast<std::int16_t>(pcm.value()[i] * (1 - frac) + pcm.value()[i + 1] * frac);
    bytes.push_back(static_cast<char>(sample & 0xFF));
    bytes.push_back(static_cast<char>((sample >> 8) & 0xFF));
  }
  bytes.append(16000, '\0');
  return bytes;
}

class SpeechGatewayTest : public ServicesTest {
protected:
  std::string token() {
    auto answer = services_.chat().Get("/quorvel/public/nls/token");
    EXPECT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    return answer->body;
  }
  int port() { return services_.services().speech_port(); }
  Client connect() { return Client(port(), "/ws/v1?token=" + token()); }

  // Waits until every connection and task of the gateway has ended.
  void expect_gateway_idle() {
    const auto& gateway = services_.services().speech_gateway();
    for (int waited = 0; waited < 500 && (gateway.open_connections() > 0 || gateway.running_tasks() > 0); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(gateway.open_connections(), 0u);
    EXPECT_EQ(gateway.running_tasks(), 0u);
  }
};

TEST_F(SpeechGatewayTest, refuses_connections_without_a_good_token_and_says_why) {
  const auto good = token();
  auto forged = good;
  forged.back() = forged.back() == '0' ? '1' : '0';
  struct Case {
    std::string target;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"/ws/v1", "token missing"},
      {"/ws/v1?token=", "token missing"},
      {"/ws/v1?token=abc", "token malformed"},
      {"/ws/v1?token=" + forged, "token forged"},
      {"/ws/v1?token=1." + good.substr(good.find('.') + 1), "token forged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Client client(port(), c.target);
    EXPECT_FALSE(client.read());
    EXPECT_TRUE(client.closed_by_gateway());
    EXPECT_EQ(client.close_reason().code, websocket::close_code::policy_error);
    EXPECT_EQ(std::string(client.close_reason().reason.c_str()), c.reason);
  }

  services_.advance_clock(services_.settings().speech.token_lifetime.count() + 1);
  Client late(port(), "/ws/v1?token=" + good);
  EXPECT_FALSE(late.read());
  EXPECT_EQ(std::string(late.close_reason().reason.c_str()), "token expired");
}

TEST_F(SpeechGatewayTest, the_token_answer_is_plain_text_and_not_cached) {
  auto answer = services_.chat().Get("/quorvel/public/nls/token");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->get_header_value("Cache-Control"), "no-store");
  EXPECT_NE(answer->get_header_value("Content-Type").find("text/plain"), std::string::npos);
  EXPECT_NE(token(), answer->body);
}

TEST_F(SpeechGatewayTest, answers_bad_input_with_a_failure_event_and_a_close_reason) {
  struct Case {
    const char* what;
    std::function<void(Client&)> send;
    std::string reason_part;
    websocket::close_code code;
  };
  const std::vector<Case> cases{
      {"audio before the start message", [](Client& c) { c.send_binary(std::string(3200, '\1')); },
       "before StartTranscription", websocket::close_code::unknown_data},
      {"a text frame that is not JSON", [](Client& c) { c.send_text("hello?"); }, "JSON object",
       websocket::close_code::unknown_data},
      {"an unknown message", [](Client& c) { c.send(control("SpeechTranscriber", "Dance")); }, "unknown message",
       websocket::close_code::unknown_data},
      {"a payload nesting 300,000 arrays",
       [](Client& c) {
         const auto start = control("SpeechSynthesizer", "StartSynthesis").dump();
         const std::string nested = std::string(300'000, '[') + std::string(300'000, ']');
         c.send_text(start.substr(0, start.rfind("\"payload\"")) + "\"payload\":" + nested + "}");
       },
       "nested more than 100 levels", websocket::close_code::unknown_data},
      {"a text over the limit", [](Client& c) { c.send(start_synthesis(std::string(301, 'a'))); }, "at most 300",
       websocket::close_code::policy_error},
      {"an unknown voice", [](Client& c) { c.send(start_synthesis("hi", "nobody")); }, "unknown voice",
       websocket::close_code::policy_error},
      {"an empty text", [](Client& c) { c.send(start_synthesis("")); }, "non-empty",
       websocket::close_code::policy_error},
      {"a sample rate the recogniser cannot take",
       [](Client& c) {
         auto start = start_transcription();
         start["payload"]["sample_rate"] = 8000;
         c.send(start);
       },
       "16000", websocket::close_code::policy_error},
      {"stop without a synthesis", [](Client& c) { c.send(control("SpeechSynthesizer", "StopSynthesis")); },
       "without a running", websocket::close_code::policy_error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto client = connect();
    c.send(client);
    auto frames = client.read_until("TaskFailed");
    ASSERT_FALSE(frames.empty());
    const auto failed = frames.back().json();
    EXPECT_EQ(failed["header"]["name"], "TaskFailed");
    EXPECT_NE(failed["header"]["status_text"].get<std::string>().find(c.reason_part), std::string::npos);
    EXPECT_FALSE(client.read());
    EXPECT_TRUE(client.closed_by_gateway());
    EXPECT_EQ(client.close_reason().code, c.code);
    EXPECT_NE(std::string(client.close_reason().reason.c_str()).find(c.reason_part), std::string::npos);
  }
  expect_gateway_idle();
}

TEST_F(SpeechGatewayTest, speaks_text_as_mp3_frames_between_started_and_completed) {
  auto client = connect();
  client.send(start_synthesis("你好，今天天气真热啊。Hello there."));
  auto frames = client.read_until("SynthesisCompleted");
  ASSERT_GE(frames.size(), 3u);
  const auto started = frames.front().json();
  EXPECT_EQ(started["header"]["name"], "SynthesisStarted");
  EXPECT_EQ(started["header"]["status"], 20000000);
  EXPECT_EQ(started["header"]["task_id"], "fedcba9876543210fedcba9876543210");
  EXPECT_EQ(frames.back().json()["header"]["status"], 20000000);
  std::string mp3;
  for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
    ASSERT_TRUE(frames[i].binary) << frames[i].data;
    mp3 += frames[i].data;
  }
  // An MPEG audio frame header: 11 set sync bits, then layer III.
  ASSERT_GE(mp3.size(), 1000u);
  EXPECT_EQ(static_cast<unsigned char>(mp3[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(mp3[1]) & 0xE6, 0xE2);
}

TEST_F(SpeechGatewayTest, stop_ends_a_running_synthesis_early_with_completion) {
  auto client = connect();
  client.send(start_synthesis(std::string(280, 'a') + "."));
  auto first = client.read();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "SynthesisStarted");
  client.send(control("SpeechSynthesizer", "StopSynthesis"));
  auto frames = client.read_until("SynthesisCompleted");
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().name(), "SynthesisCompleted");
}

TEST_F(SpeechGatewayTest, a_client_that_vanishes_leaves_no_connection_or_task_behind) {
  {
    auto speaking = connect();
    speaking.send(start_synthesis(std::string(290, 'b') + "."));
    ASSERT_TRUE(speaking.read());
    auto listening = connect();
    listening.send(start_transcription());
    ASSERT_TRUE(listening.read());
    listening.send_binary(std::string(32000, '\x7f'));
    speaking.vanish();
    listening.vanish();
  }
  expect_gateway_idle();
}

TEST_F(SpeechGatewayTest, transcribes_spoken_english_into_a_sentence) {
  const auto pcm = spoken_pcm("hello world");
  ASSERT_GT(pcm.size(), 32000u);
  auto client = connect();
  client.send(start_transcription());
  auto started = client.read();
  ASSERT_TRUE(started);
  EXPECT_EQ(started->name(), "TranscriptionStarted");
  // Odd frame sizes: a byte left over must wait for its partner, not shift the samples after it.
  client.send_binary(pcm.substr(0, 1601));
  for (std::size_t at = 1601; at < pcm.size(); at += 3200) client.send_binary(pcm.substr(at, 3200));
  auto frames = client.read_until("SentenceEnd");
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames.front().name(), "SentenceBegin");
  const auto end = frames.back().json();
  ASSERT_EQ(end["header"]["name"], "SentenceEnd") << frames.back().data;
  EXPECT_NE(end["payload"]["result"].get<std::string>().find("hello"), std::string::npos) << end.dump();
  client.send(control("SpeechTranscriber", "StopTranscription"));
  auto rest = client.read_until("TranscriptionCompleted");
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back().name(), "TranscriptionCompleted");
  EXPECT_FALSE(client.read());
  EXPECT_EQ(client.close_reason().code, websocket::close_code::normal);
}

// Recognisers are kept and reused between connections: what one conversation left in the decoder
// must not change what the next one hears.
TEST_F(SpeechGatewayTest, each_transcription_hears_the_same_speech_alike) {
  const auto pcm = spoken_pcm("hello world");
  for (int round = 1; round <= 3; ++round) {
    auto client = connect();
    client.send(start_transcription());
    ASSERT_TRUE(client.read());
    for (std::size_t at = 0; at < pcm.size(); at += 3200) client.send_binary(pcm.substr(at, 3200));
    auto frames = client.read_until("SentenceEnd");
    ASSERT_FALSE(frames.empty());
    const auto end = frames.back().json();
    ASSERT_EQ(end["header"]["name"], "SentenceEnd") << "round " << round << ": " << frames.back().data;
    EXPECT_NE(end["payload"]["result"].get<std::string>().find("hello"), std::string::npos)
        << "round " << round << ": " << end.dump();
  }
}

TEST_F(SpeechGatewayTest, binary_garbage_after_the_start_is_only_noise) {
  {
    auto client = connect();
    client.send(start_transcription());
    ASSERT_TRUE(client.read());
    std::string garbage;
    for (int i = 0; i < 20001; ++i) garbage.push_back(static_cast<char>((i * 7919) % 251));
    client.send_binary(garbage);
    client.send_binary(std::string(1, '\xff'));
    client.send(control("SpeechTranscriber", "StopTranscription"));
    auto frames = client.read_until("TranscriptionCompleted");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().name(), "TranscriptionCompleted");
    for (const auto& frame : frames) EXPECT_NE(frame.name(), "TaskFailed") << frame.data;
  }
  expect_gateway_idle();
}

TEST_F(SpeechGatewayTest, audio_sent_faster_than_it_is_heard_waits_on_the_socket_instead_of_queueing) {
  const auto& gateway = services_.services().speech_gateway();
  std::atomic<bool> sending{true};
  std::atomic<std::size_t> most_tasks{0};
  std::thread watch([&] {
    while (sending) {
      most_tasks = std::max<std::size_t>(most_tasks, gateway.running_tasks());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  {
    auto client = connect();
    client.send(start_transcription());
    ASSERT_TRUE(client.read());
    const std::string tenth_of_a_second(3200, '\0');
    for (int i = 0; i < 300; ++i) client.send_binary(tenth_of_a_second);
    client.send(control("SpeechTranscriber", "StopTranscription"));
    const auto frames = client.read_until("TranscriptionCompleted");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().name(), "TranscriptionCompleted");
  }
  sending = false;
  watch.join();
  EXPECT_LE(most_tasks.load(), limits::kSpeechFramesInFlight + 1);
  expect_gateway_idle();
}

TEST_F(SpeechGatewayTest, relays_to_an_upstream_gateway_with_its_own_token) {
  TempDir upstream_data;
  TestServices upstream(test_settings(upstream_data.path()));
  auto upstream_token = upstream.chat().Get("/quorvel/public/nls/token");
  ASSERT_TRUE(upstream_token);

  TempDir relay_data;
  auto settings = test_settings(relay_data.path());
  settings.speech.upstream_url = "ws://127.0.0.1:" + std::to_string(upstream.services().speech_port()) + "/ws/v1";
  settings.speech.upstream_token = upstream_token->body;
  TestServices relay(settings);
  const auto own_token = relay.chat().Get("/quorvel/public/nls/token")->body;

  Client client(relay.services().speech_port(), "/ws/v1?token=" + own_token);
  client.send(start_synthesis("hello"));
  auto frames = client.read_until("SynthesisCompleted");
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames.front().name(), "SynthesisStarted");
  EXPECT_TRUE(frames[1].binary);
  EXPECT_EQ(frames.back().name(), "SynthesisCompleted");

  // A refusal upstream reaches the client with the upstream's reason.
  settings.speech.upstream_token = "1.000000000000000000000000.00";
  TempDir refused_data;
  settings.data_dir = refused_data.path().string();
  TestServices refused(settings);
  Client refused_client(refused.services().speech_port(),
                        "/ws/v1?token=" + refused.chat().Get("/quorvel/public/nls/token")->body);
  EXPECT_FALSE(refused_client.read());
  EXPECT_EQ(std::string(refused_client.close_reason().reason.c_str()), "token malformed");
}

}  // namespace
}  // namespace quorvel::services::testing
