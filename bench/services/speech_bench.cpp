// Speech gateway benchmark, run against a started copy of the services:
//   1. time to the first MP3 byte of a 300-character segment (Chinese and English voices);
//   2. recognition real-time factor: espeak-ng English sent as fast as the socket takes it, wall
//      time to the last sentence divided by the audio's length;
//   3. resident memory of the services with 20 gateway connections open.
// Usage: quorvel-bench-speech <chat base URL> <speech port> <services pid> [runs]
#include <httplib.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "speech/synthesizer.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Both are set from the arguments in main before the first Socket is made; token() and the Socket
// constructor read them.
std::string chat_url;
int speech_port = 0;

// Splits the base URL into origin and path. With "http" before the "://" and "host:80/base" after
// it, scheme_end is 7 and path_start 14, so the client gets the first 14 characters and asks for
// "/base/public/nls/token". There must be a slash after the host, or substr throws.
std::string token() {
  const auto scheme_end = chat_url.find("://") + 3;
  const auto path_start = chat_url.find('/', scheme_end);
  httplib::Client client(chat_url.substr(0, path_start));
  auto answer = client.Get(chat_url.substr(path_start) + "/public/nls/token");
  if (!answer || answer->status != 200) throw std::runtime_error("no token");
  return answer->body;
}

// A blocking gateway connection that lasts as long as the object. io is declared before ws because
// the stream is built on it and must be destroyed first. The constructor fetches a new token over
// HTTP before the handshake, so making a Socket belongs outside a timed section.
struct Socket {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  Socket() {
    tcp::resolver resolver(io);
    beast::get_lowest_layer(ws).connect(*resolver.resolve("127.0.0.1", std::to_string(speech_port)).begin());
    ws.handshake("127.0.0.1", "/ws/v1?token=" + token());
  }
  void send(const Json& message) {
    // The frame type stays set on the stream, so it is chosen again here in case audio was sent as
    // binary before.
    ws.text(true);
    ws.write(asio::buffer(message.dump()));
  }
};

Json control(const std::string& name_space, const std::string& name, Json payload = Json::object()) {
  return {{"header", {{"namespace", name_space}, {"name", name}, {"task_id", "0123456789abcdef0123456789abcdef"}}},
          {"payload", std::move(payload)}};
}

// Sorts its own copy, so the caller's order is kept. An even count gives the upper of the two
// middle values: index 2 of 4. The list must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds from the start message to the first binary frame, and to the completion.
std::pair<double, double> first_byte(const std::string& text, const std::string& voice) {
  // Token, connection and handshake are done before the clock starts, so the times cover synthesis
  // only.
  Socket socket;
  const auto started = Clock::now();
  socket.send(control("SpeechSynthesizer", "StartSynthesis",
                      {{"voice", voice}, {"text", text}, {"format", "MP3"}, {"sample_rate", 16000}}));
  double first = -1;
  for (;;) {
    // A new buffer for each frame, since read() appends to what the buffer already holds.
    beast::flat_buffer buffer;
    socket.ws.read(buffer);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (socket.ws.got_binary() && first < 0) first = ms;
    // Only text frames are searched for the event name, so MP3 data cannot end the loop by chance.
    // A closed connection leaves it through the exception that read() throws.
    if (!socket.ws.got_binary() &&
        beast::buffers_to_string(buffer.data()).find("SynthesisCompleted") != std::string::npos) {
      return {first, ms};
    }
  }
}

// Counts characters, not bytes, and never cuts a character in half. The Chinese sample has 15
// characters, so 300 take 20 rounds and 900 bytes; the English one has 45, so 300 are six rounds
// and the first 30 characters of a seventh. An empty unit would never finish.
std::string repeat_to(const std::string& unit, std::size_t characters, bool wide) {
  std::string text;
  std::size_t count = 0;
  while (count < characters) {
    for (std::size_t i = 0; i < unit.size() && count < characters;) {
      const std::size_t width = wide ? 3 : 1;  // the Chinese sample is all three-byte characters
      text += unit.substr(i, width);
      i += width;
      ++count;
    }
  }
  return text;
}

// stol skips the blanks before the number and stops at the unit after it. -1 means that the
// process or the field was not found.
long rss_kib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: quorvel-bench-speech <chat base URL> <speech port> "
                 "<services pid> [runs]\n";
    return 2;
  }
  chat_url = argv[1];
  speech_port = std::stoi(argv[2]);
  const int pid = std::stoi(argv[3]);
  const int runs = argc > 4 ? std::stoi(argv[4]) : 5;

  const auto chinese = repeat_to("今天天气真热啊我们去海边走走吧", 300, true);
  const auto english = repeat_to("The quick brown fox jumps over the lazy dog. ", 300, false);
  for (const auto& [label, text, voice] :
       {std::tuple{"Chinese (xiaoyun)", chinese, "xiaoyun"}, std::tuple{"English (harry)", english, "harry"}}) {
    std::vector<double> firsts, totals;
    for (int i = 0; i < runs; ++i) {
      const auto [first, total] = first_byte(text, voice);
      firsts.push_back(first);
      totals.push_back(total);
    }
    std::printf(
        "synthesis, 300 characters, %s: first MP3 byte median %.1f ms (min "
        "%.1f, max %.1f), whole segment median %.1f ms, %d runs\n",
        label, median(firsts), *std::min_element(firsts.begin(), firsts.end()),
        *std::max_element(firsts.begin(), firsts.end()), median(totals), runs);
  }

  // About ten seconds of English speech at 16 kHz.
  auto& synthesizer = quorvel::services::Synthesizer::instance();
  auto spoken = synthesizer.speak_pcm(
      "Hello world. The weather is very hot today. Where do you want to go? "
      "Let us walk to the sea and back home again.",
      {"en-us", ""});
  if (!spoken) return 1;
  std::string pcm;
  // Source samples to advance per output sample at 16 kHz. A 22,050 Hz source would give 1.378, so
  // outputs 0, 1, 2, 3 take source samples 0, 1, 2, 4, with no interpolation.
  const double step = synthesizer.pcm_sample_rate() / 16000.0;
  for (double at = 0; at < spoken.value().size(); at += step) {
    const auto sample = spoken.value()[static_cast<std::size_t>(at)];
    // 16-bit samples, low byte first.
    pcm.push_back(static_cast<char>(sample & 0xFF));
    pcm.push_back(static_cast<char>((sample >> 8) & 0xFF));
  }
  // Half a second of silence: 8,000 samples of two bytes. It is part of audio_seconds, where one
  // second is 32,000 bytes.
  pcm.append(16000, '\0');
  const double audio_seconds = pcm.size() / 32000.0;
  std::vector<double> factors;
  for (int i = 0; i < runs; ++i) {
    Socket socket;
    socket.send(control("SpeechTranscriber", "StartTranscription", {{"format", "PCM"}, {"sample_rate", 16000}}));
    beast::flat_buffer started;
    // Waits for the gateway's first answer to the start message, so setting up the session is not
    // timed.
    socket.ws.read(started);
    const auto begin = Clock::now();
    socket.ws.binary(true);
    // Blocks of 3,200 bytes hold 100 ms of audio each and go out without pauses; the last may be
    // shorter.
    for (std::size_t at = 0; at < pcm.size(); at += 3200)
      socket.ws.write(asio::buffer(pcm.data() + at, std::min<std::size_t>(3200, pcm.size() - at)));
    socket.send(control("SpeechTranscriber", "StopTranscription"));
    std::string last;
    for (;;) {
      beast::flat_buffer buffer;
      socket.ws.read(buffer);
      const auto text = beast::buffers_to_string(buffer.data());
      // Each finished sentence overwrites the one before, which leaves the last when the loop
      // ends.
      if (text.find("SentenceEnd") != std::string::npos) last = Json::parse(text)["payload"]["result"];
      if (text.find("TranscriptionCompleted") != std::string::npos) break;
    }
    // Below 1 is faster than real time: 2 s for 10 s of audio is 0.2. The clock runs until the
    // completion message has been read.
    factors.push_back(std::chrono::duration<double>(Clock::now() - begin).count() / audio_seconds);
    if (i == 0) std::printf("recognition: %.1f s of audio, last sentence \"%s\"\n", audio_seconds, last.c_str());
  }
  std::printf(
      "recognition real-time factor: median %.3f (min %.3f, max %.3f), "
      "%d runs\n",
      median(factors), *std::min_element(factors.begin(), factors.end()),
      *std::max_element(factors.begin(), factors.end()), runs);

  const long before = rss_kib(pid);
  // Holding the sockets here keeps all 20 connections open while the second reading is taken.
  std::vector<std::unique_ptr<Socket>> open;
  for (int i = 0; i < 20; ++i) open.push_back(std::make_unique<Socket>());
  const long idle = rss_kib(pid);
  std::printf(
      "memory: services RSS %.1f MiB before, %.1f MiB with 20 idle "
      "gateway connections (%.1f KiB each)\n",
      before / 1024.0, idle / 1024.0, (idle - before) / 20.0);
  return 0;
}
