/*
 * Serves speech recognition and synthesis over WebSocket. One I/O thread runs the sockets, and
 * each connection has its own strand there; recognition runs on a second strand per connection in
 * a small worker pool, and syntheses share one strand of that pool. Frames go from the socket
 * through on_frame to a worker, and results return through on_io into the outbox, which has one
 * write under way at a time. Connection state belongs to the I/O side except for a few atomics.
 * stop() has to finish the workers before it ends the I/O loop.
 */
#include "speech/gateway.hpp"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "core/limits.hpp"
#include "speech/protocol.hpp"
#include "speech/relay.hpp"
#include "speech/synthesizer.hpp"
#include "speech/transcriber.hpp"

namespace quorvel::services {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using speech::Json;

namespace {

// A larger message fails the read, and on_frame then treats the client as gone.
constexpr std::size_t kMaxFrameBytes = 1 << 20;
// Syntheses run one at a time on their strand, so they occupy at most one of these and leave the
// other to recognition.
constexpr std::size_t kWorkerThreads = 2;
constexpr const char* kPath = "/ws/v1";

// The value of `name` in the query of `target`, percent escapes kept (tokens have none).
std::string query_value(std::string_view target, std::string_view name) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) return {};
  auto query = target.substr(question + 1);
  // The first pair with the name wins, and a pair without '=' is skipped: "?a&token=x" gives "x".
  // A missing name and an empty value both come back as an empty string.
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return {};
}

// A WebSocket close reason holds at most 123 bytes; cut on a character boundary.
std::string close_text(std::string text) {
  if (text.size() <= 123) return text;
  // text[cut] is the first byte left out. If it continues a character, the cut moves back to that
  // character's lead byte: a two-byte character at 122 and 123 is dropped whole and 122 bytes
  // remain.
  std::size_t cut = 123;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

// Declared early because State lists connections, while the class body needs State complete.
class Connection;

}  // namespace

// Everything the gateway's threads share. Connections and the pending accept hold it by
// shared_ptr, so it can outlive the SpeechGateway object. Member order matters: the acceptor needs
// io, the synthesis strand needs workers, and transcribers is built from settings.
struct SpeechGateway::State : std::enable_shared_from_this<SpeechGateway::State> {
  SpeechSettings settings;
  // Borrowed, like guard: both must outlive every connection. guard may be null, which skips the
  // origin and host check.
  const SpeechTokens& tokens;
  std::function<std::int64_t()> now_seconds;
  const CallerGuard* guard;
  // The hint says that one thread runs the loop; workers may still post to it.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::thread_pool workers{kWorkerThreads};
  // espeak-ng is process-wide: syntheses queue on one strand instead of holding worker threads.
  asio::strand<asio::thread_pool::executor_type> synthesis{asio::make_strand(workers)};
  TranscriberPool transcribers;
  std::thread io_thread;
  std::atomic<std::size_t> connections{0};
  std::atomic<std::size_t> tasks{0};
  std::atomic<bool> stopping{false};
  // Makes a second stop() a no-op. The I/O and worker threads read stopping instead, which is why
  // only that one is atomic.
  bool stopped = false;
  int port = 0;
  // Touched only on the I/O thread.
  std::vector<std::weak_ptr<Connection>> live;

  State(SpeechSettings s, const SpeechTokens& t, std::function<std::int64_t()> now, const CallerGuard* g)
      : settings(std::move(s)),
        tokens(t),
        now_seconds(std::move(now)),
        guard(g),
        transcribers(settings.model_dir, settings.max_transcriptions) {}

  void accept();
};

namespace {

using GatewayState = SpeechGateway::State;

// Counts a task for as long as it lives, so tests and stop() can see that none is left.
class TaskCount {
public:
  explicit TaskCount(std::atomic<std::size_t>& count) : count_(&count) { ++*count_; }
  // The source is left with null, so a moved count is taken off once. Tasks hold it inside their
  // posted closure, so it also falls when a closure is destroyed without running.
  TaskCount(TaskCount&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
  TaskCount(const TaskCount&) = delete;
  ~TaskCount() {
    if (count_) --*count_;
  }

private:
  std::atomic<std::size_t>* count_;
};

// What a transcription keeps between frames; touched only on the connection's work strand.
struct Transcription {
  // Empty until a lease is granted, and it stays empty if none is free; audio handled meanwhile is
  // counted but not recognised.
  std::optional<TranscriberPool::Lease> recogniser;
  std::string task_id;
  int sentence_index = 0;
  int sentences_ended = 0;
  std::size_t audio_bytes = 0;
  std::size_t audio_frames = 0;
};

// One line when a transcription's audio stops coming: how much was heard, never what was said.
void log_heard(const Transcription& t) {
  std::cerr << ("quorvel-services: speech transcription heard " + std::to_string(t.audio_bytes) + " bytes of audio in " +
                std::to_string(t.audio_frames) + " frames, " + std::to_string(t.sentences_ended) + " sentences\n");
}

class Connection : public std::enable_shared_from_this<Connection> {
public:
  // Counts itself at once, so the total includes connections still in their handshake. The timer
  // uses the socket's executor, so its handler runs on the I/O side with the reads and writes.
  Connection(tcp::socket socket, std::shared_ptr<GatewayState> gateway)
      : gateway_(std::move(gateway)),
        ws_(std::move(socket)),
        idle_timer_(ws_.get_executor()),
        work_(asio::make_strand(gateway_->workers)) {
    ++gateway_->connections;
  }
  // A synthesis holds only a weak reference to the connection, so this flag tells it that nobody
  // is listening.
  ~Connection() {
    if (synthesis_cancel_) *synthesis_cancel_ = true;
    --gateway_->connections;
  }

  // Ends the connection at once, whatever it is doing; for stop().
  void drop() {
    // Set first, so that work already queued for this connection returns without doing anything.
    gone_ = true;
    if (synthesis_cancel_) *synthesis_cancel_ = true;
    idle_timer_.cancel();
    if (relayed_) return;  // the relay owns the socket now and ends with the I/O loop
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void run() {
    // Limits how long a client may take to send its HTTP request.
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(30));
    http::async_read(beast::get_lowest_layer(ws_), buffer_, request_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_request(ec); });
  }

private:
  // Decides in a fixed order: path and upgrade, then the page's origin, then the token. Returning
  // without a new asynchronous call drops the last reference and so ends the connection.
  void on_request(beast::error_code ec) {
    if (ec) return;
    const std::string_view target(request_.target().data(), request_.target().size());
    const auto path = target.substr(0, target.find('?'));
    if (path != kPath || !websocket::is_upgrade(request_)) {
      refuse_http(path != kPath ? http::status::not_found : http::status::upgrade_required,
                  path != kPath ? "no such path\n" : "speak WebSocket here\n");
      return;
    }
    if (const auto* guard = gateway_->guard) {
      const auto origin = request_[http::field::origin];
      const auto host = request_.find(http::field::host);
      // Keeps a missing Host header apart from an empty one.
      std::optional<std::string_view> host_value;
      if (host != request_.end()) host_value = std::string_view(host->value().data(), host->value().size());
      const auto caller = guard->check(std::string_view(origin.data(), origin.size()), host_value, gateway_->port, false,
                                       {}, BodyRule::Any);
      if (!caller) {
        refuse_http(http::status::forbidden, "this page may not use the speech gateway\n");
        return;
      }
    }
    const auto checked = gateway_->tokens.verify(query_value(target, "token"), gateway_->now_seconds());
    // The WebSocket layer has its own timers, and the tcp_stream deadline set in run() would
    // otherwise cut a healthy session.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.idle_timeout = gateway_->settings.idle_close;
    // With pings, the pongs would count as activity and a silent client would never reach
    // idle_close.
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.read_message_max(kMaxFrameBytes);
    ws_.async_accept(request_, [self = shared_from_this(), checked](beast::error_code accept_ec) {
      if (accept_ec) return;
      if (!checked) {
        // Accepted only to say why: a refused upgrade reaches a browser without any reason.
        self->close({websocket::close_code::policy_error, close_text(checked.error().detail)});
        return;
      }
      // This connection is already in the count, hence > and not >=: with a limit of 4, the fifth
      // sees 5 and is turned away.
      if (self->gateway_->connections > limits::kSpeechConnections) {
        self->close({websocket::close_code::try_again_later,
                     "too many connections (limit " + std::to_string(limits::kSpeechConnections) + ")"});
        return;
      }
      if (!self->gateway_->settings.upstream_url.empty()) {
        // Set before ws_ is moved from, because drop() looks at it to decide whether the socket is
        // still its own.
        self->relayed_ = true;
        start_relay(std::move(self->ws_), self->gateway_->settings.upstream_url,
                    self->gateway_->settings.upstream_token, self);
        return;
      }
      self->read();
    });
  }

  void refuse_http(http::status status, const char* body) {
    // Shared with the completion handler, because async_write needs the message to stay alive
    // until it has been sent.
    auto response = std::make_shared<http::response<http::string_body>>(status, request_.version());
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    response->keep_alive(false);
    response->body() = body;
    response->prepare_payload();
    http::async_write(beast::get_lowest_layer(ws_), *response,
                      [self = shared_from_this(), response](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
                      });
  }

  // Beast allows one pending read per stream. The next one starts at the end of on_frame or, after
  // a pause, from frame_done, never from both.
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_frame(ec); });
  }

  void on_frame(beast::error_code ec) {
    if (ec) {
      // The client went away or broke the protocol: whatever runs for it stops.
      gone_ = true;
      if (synthesis_cancel_) *synthesis_cancel_ = true;
      idle_timer_.cancel();
      return;
    }
    const bool binary = ws_.got_binary();
    std::string data = beast::buffers_to_string(buffer_.data());
    // Without this the next message would be appended to the one just handled.
    buffer_.consume(buffer_.size());
    if (binary) {
      on_audio(std::move(data));
    } else {
      on_control(data);
    }
    if (closing_) return;
    // A client sending audio faster than it is recognised waits on its own socket: the gateway
    // stops reading until the recogniser has caught up, so no connection queues without bound.
    if (frames_in_flight_ >= limits::kSpeechFramesInFlight) {
      reading_paused_ = true;
      return;
    }
    read();
  }

  // On the work strand, after each audio frame.
  void frame_done() {
    // Lowered before the post, so the I/O side sees the new count. If on_frame is just about to
    // pause, this handler waits its turn on the same strand and finds reading_paused_ set, so no
    // wake-up is lost. The flag also keeps several finished frames from starting several reads.
    --frames_in_flight_;
    on_io([](Connection& io) {
      if (!io.reading_paused_ || io.frames_in_flight_ >= limits::kSpeechFramesInFlight) return;
      io.reading_paused_ = false;
      io.read();
    });
  }

  // Runs one command. Text that does not parse, or an unknown name, fails the task and closes the
  // connection; the name is cut to 40 characters a part before it is echoed.
  void on_control(const std::string& text) {
    auto message = speech::parse_control(text);
    if (!message) return fail(speech::kBadMessage, message.error().detail, websocket::close_code::unknown_data);
    const auto& m = message.value();
    if (m.name_space == "SpeechTranscriber" && m.name == "StartTranscription") return start_transcription(m);
    if (m.name_space == "SpeechTranscriber" && m.name == "StopTranscription") return stop_transcription();
    if (m.name_space == "SpeechSynthesizer" && m.name == "StartSynthesis") return start_synthesis(m);
    if (m.name_space == "SpeechSynthesizer" && m.name == "StopSynthesis") return stop_synthesis();
    fail(speech::kBadMessage, "unknown message " + m.name_space.substr(0, 40) + "." + m.name.substr(0, 40),
         websocket::close_code::unknown_data);
  }

  // Tests whether the pointers are set, not the value of the cancel flag: a cancelled synthesis
  // still counts as running until its last handler has reset the pointer.
  bool task_running() const { return transcription_ || synthesis_cancel_; }

  // transcription

  void start_transcription(const speech::ControlMessage& m) {
    if (task_running()) return fail(speech::kBadMessage, "a task is already running on this connection");
    auto start = speech::transcription_start(m.payload);
    if (!start) return fail(speech::kBadParameter, start.error().detail);
    task_id_ = m.task_id.empty() ? speech::new_id() : m.task_id;
    // Created before the recogniser is leased, so audio sent right behind the start message is
    // accepted and queues after the lease on the work strand.
    transcription_ = std::make_shared<Transcription>();
    // A copy for the work strand, since task_id_ belongs to the I/O side.
    transcription_->task_id = task_id_;
    on_work([](Connection& self, Transcription& t) {
      auto lease = self.gateway_->transcribers.acquire();
      if (!lease) {
        self.on_io([why = lease.error().detail](Connection& io) {
          io.fail(speech::kBusy, why, websocket::close_code::try_again_later);
        });
        return;
      }
      t.recogniser.emplace(std::move(lease.value()));
      self.on_io([](Connection& io) {
        io.send(speech::event("SpeechTranscriber", "TranscriptionStarted", io.task_id_, speech::kSuccess,
                              {{"session_id", speech::new_id()}}));
      });
    });
  }

  // Hands one frame to the work strand and restarts the idle timer. The closure holds its own
  // reference to the transcription, so it stays valid if the I/O side resets transcription_ first.
  void on_audio(std::string pcm) {
    if (!transcription_) {
      return fail(speech::kBadMessage, "audio arrived before StartTranscription", websocket::close_code::unknown_data);
    }
    ++frames_in_flight_;
    asio::post(work_, [self = shared_from_this(), transcription = transcription_, pcm = std::move(pcm),
                       count = std::make_shared<TaskCount>(gateway_->tasks)] {
      // Skips only the recognition; frame_done below has to run for each frame, or the count would
      // never come down again.
      if (!self->gone_ && !self->gateway_->stopping) {
        auto& t = *transcription;
        t.audio_bytes += pcm.size();
        ++t.audio_frames;
        if (t.recogniser) self->deliver((*t.recogniser)->feed(pcm), t);
      }
      self->frame_done();
    });
    // Push-to-talk sends a whole recording at once and then nothing: a sentence left open when the
    // audio stops is finished after a short wait rather than never.
    idle_timer_.expires_after(gateway_->settings.idle_sentence_end);
    // A new expires_after cancels the earlier wait, which then arrives with an error and is
    // ignored. The weak reference keeps the timer from holding a finished connection alive.
    idle_timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
      auto self = weak.lock();
      if (ec || !self) return;
      // Posted behind the frames still waiting, so the sentence is closed only after they have
      // been recognised.
      self->on_work([](Connection& work, Transcription& t) {
        if (!t.recogniser) return;
        std::vector<SentenceEvent> events;
        if (auto end = (*t.recogniser)->finish_sentence()) events.push_back(std::move(*end));
        work.deliver(std::move(events), t);
        log_heard(t);
      });
    });
  }

  // Completion takes the same path as the audio, so queued frames are recognised first and the
  // last SentenceEnd is sent before TranscriptionCompleted. Until that handler runs, the task
  // still counts as running.
  void stop_transcription() {
    if (!transcription_) return fail(speech::kBadMessage, "StopTranscription without a running transcription");
    idle_timer_.cancel();
    on_work([](Connection& self, Transcription& t) {
      std::vector<SentenceEvent> events;
      if (t.recogniser) {
        if (auto end = (*t.recogniser)->finish_sentence()) events.push_back(std::move(*end));
      }
      self.deliver(std::move(events), t);
      log_heard(t);
      self.on_io([](Connection& io) {
        io.send(speech::event("SpeechTranscriber", "TranscriptionCompleted", io.task_id_, speech::kSuccess));
        io.transcription_.reset();
        io.close({websocket::close_code::normal, "transcription completed"});
      });
    });
  }

  // Runs on the work strand; hands the events to the I/O side.
  void deliver(std::vector<SentenceEvent> events, Transcription& t) {
    if (events.empty()) return;
    std::vector<Json> frames;
    for (auto& e : events) {
      if (e.kind == SentenceEvent::Kind::Begin) {
        // Only a begin moves the index, so the end of a sentence repeats its number: begin 1, end
        // 1, begin 2.
        ++t.sentence_index;
        frames.push_back(speech::event("SpeechTranscriber", "SentenceBegin", t.task_id, speech::kSuccess,
                                       {{"index", t.sentence_index}, {"time", e.time_ms}}));
      } else {
        ++t.sentences_ended;
        frames.push_back(speech::event("SpeechTranscriber", "SentenceEnd", t.task_id, speech::kSuccess,
                                       {{"index", t.sentence_index},
                                        {"time", e.time_ms},
                                        {"begin_time", e.begin_time_ms},
                                        {"result", e.result},
                                        {"confidence", 0.0}}));
      }
    }
    // One post for the whole batch keeps the frames together and in order.
    on_io([frames = std::move(frames)](Connection& io) {
      for (const auto& frame : frames) io.send(frame);
    });
  }

  template <class Work>
  void on_work(Work work) {
    // Queues work on the strand with the connection and its transcription, behind anything already
    // posted there. It is silently dropped if no transcription exists, the client is gone or the
    // gateway is stopping.
    auto transcription = transcription_;
    if (!transcription) return;
    asio::post(work_, [self = shared_from_this(), transcription, work = std::move(work),
                       count = std::make_shared<TaskCount>(gateway_->tasks)]() mutable {
      if (self->gone_ || self->gateway_->stopping) return;
      work(*self, *transcription);
    });
  }

  template <class Work>
  void on_io(Work work) {
    // Posts even when already on the I/O side, so results keep the order in which they were handed
    // over. Once closing has begun they are discarded.
    asio::post(ws_.get_executor(), [self = shared_from_this(), work = std::move(work)]() mutable {
      if (self->closing_) return;
      work(*self);
    });
  }

  // synthesis

  void start_synthesis(const speech::ControlMessage& m) {
    if (task_running()) return fail(speech::kBadMessage, "a task is already running on this connection");
    auto request = speech::synthesis_start(m.payload, gateway_->settings.max_text_chars);
    if (!request) return fail(speech::kBadParameter, request.error().detail);
    task_id_ = m.task_id.empty() ? speech::new_id() : m.task_id;
    // Shared with the job, so it can be read after the connection is gone.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    synthesis_cancel_ = cancel;
    // Queued before the job is posted, so it precedes the first piece of audio.
    send(speech::event("SpeechSynthesizer", "SynthesisStarted", task_id_, speech::kSuccess,
                       {{"session_id", speech::new_id()}}));
    asio::post(gateway_->synthesis,
               [weak = weak_from_this(), gateway = gateway_, cancel, request = std::move(request.value()),
                count = std::make_shared<TaskCount>(gateway_->tasks)] {
                 // Called with each piece of audio; returning false asks the synthesizer to stop.
                 // The bytes are copied because the handler runs later, on the I/O thread.
                 const auto sink = [&](std::string_view mp3) {
                   if (*cancel || gateway->stopping) return false;
                   auto self = weak.lock();
                   if (!self) return false;
                   self->on_io([bytes = std::string(mp3)](Connection& io) { io.send_binary(bytes); });
                   return true;
                 };
                 // A job cancelled while it waited in the queue skips synthesis and counts as a
                 // success, so StopSynthesis is still answered with SynthesisCompleted.
                 auto spoken = *cancel ? Status(done()) : Synthesizer::instance().synthesize(request, sink);
                 auto self = weak.lock();
                 if (!self) return;
                 self->on_io([spoken = std::move(spoken)](Connection& io) {
                   // Cleared before the answer goes out, so the connection can take another task
                   // after a success.
                   io.synthesis_cancel_.reset();
                   if (!spoken)
                     return io.fail(speech::kServerError, spoken.error().detail, websocket::close_code::internal_error);
                   io.send(speech::event("SpeechSynthesizer", "SynthesisCompleted", io.task_id_, speech::kSuccess));
                 });
               });
  }

  // Only raises the flag. The closing message comes from the job itself, and pieces already handed
  // over are still sent.
  void stop_synthesis() {
    if (!synthesis_cancel_) return fail(speech::kBadMessage, "StopSynthesis without a running synthesis");
    *synthesis_cancel_ = true;
  }

  // output

  void fail(std::int64_t status, const std::string& why,
            websocket::close_code code = websocket::close_code::policy_error) {
    // The failure event has to be queued before close(), which makes queue() refuse anything
    // further.
    send(speech::task_failed(task_id_, status, why));
    close({code, close_text(why)});
  }

  void send(const Json& event) { queue(event.dump(-1, ' ', false, Json::error_handler_t::replace), false); }
  void send_binary(std::string bytes) { queue(std::move(bytes), true); }

  void queue(std::string data, bool binary) {
    if (closing_ || gone_) return;
    // The total includes the message being written, because its bytes are subtracted only when the
    // write completes.
    if (outbox_bytes_ + data.size() > limits::kSpeechQueuedBytes) {
      // A client that does not read its answers: what waits is dropped (all but a write under
      // way) and the connection closed.
      while (outbox_.size() > (writing_ ? 1u : 0u)) {
        outbox_bytes_ -= outbox_.back().data.size();
        outbox_.pop_back();
      }
      close({websocket::close_code::policy_error,
             "the client does not read its answers (more than " + std::to_string(limits::kSpeechQueuedBytes) +
                 " bytes queued)"});
      return;
    }
    outbox_bytes_ += data.size();
    outbox_.push_back({std::move(data), binary});
    if (!writing_) write_next();
  }

  // The first reason wins; later calls return at once. What is already in the outbox is still
  // sent, and write_next issues the close frame once it is empty.
  void close(websocket::close_reason reason) {
    if (closing_ || gone_) return;
    closing_ = true;
    close_reason_ = std::move(reason);
    if (synthesis_cancel_) *synthesis_cancel_ = true;
    idle_timer_.cancel();
    if (!writing_) write_next();
  }

  // Sends the front message and calls itself on completion until the outbox is empty. Only one
  // chain may run, because Beast allows a single write at a time; writing_ tells queue() and
  // close() whether one does.
  void write_next() {
    if (outbox_.empty()) {
      if (closing_ && !close_sent_) {
        close_sent_ = true;
        // The empty handler is there for its captured reference, which keeps the stream alive
        // until the close has finished.
        ws_.async_close(close_reason_, [self = shared_from_this()](beast::error_code) {});
      }
      return;
    }
    writing_ = true;
    ws_.binary(outbox_.front().binary);
    // The buffer points into the front element. Adding to the back of a deque does not move it,
    // and it is removed only in this handler.
    ws_.async_write(asio::buffer(outbox_.front().data), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->writing_ = false;
      self->outbox_bytes_ -= self->outbox_.front().data.size();
      self->outbox_.pop_front();
      if (ec) {
        self->gone_ = true;
        self->outbox_.clear();
        self->outbox_bytes_ = 0;
        if (self->synthesis_cancel_) *self->synthesis_cancel_ = true;
        return;
      }
      self->write_next();
    });
  }

  struct Outgoing {
    std::string data;
    bool binary;
  };

  // Declared first and so destroyed last: the socket and timer below depend on the io_context
  // inside it.
  std::shared_ptr<GatewayState> gateway_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  asio::steady_timer idle_timer_;
  asio::strand<asio::thread_pool::executor_type> work_;
  std::deque<Outgoing> outbox_;
  std::size_t outbox_bytes_ = 0;
  // Audio frames handed to the work strand and not yet recognised.
  std::atomic<std::size_t> frames_in_flight_{0};
  bool reading_paused_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool relayed_ = false;
  bool close_sent_ = false;
  // Atomic because it is set on the I/O side and read by tasks on the work strand.
  std::atomic<bool> gone_{false};
  websocket::close_reason close_reason_;
  std::string task_id_;
  std::shared_ptr<Transcription> transcription_;
  std::shared_ptr<std::atomic<bool>> synthesis_cancel_;
};

}  // namespace

void SpeechGateway::State::accept() {
  // Gives each socket its own strand. The captured reference keeps State alive while the accept is
  // pending.
  acceptor.async_accept(asio::make_strand(io), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (self->stopping) return;
    if (!ec) {
      auto connection = std::make_shared<Connection>(std::move(socket), self);
      // Expired entries are removed on each accept, so the list does not grow with every client
      // ever seen.
      std::erase_if(self->live, [](const auto& weak) { return weak.expired(); });
      self->live.push_back(connection);
      connection->run();
    }
    self->accept();
  });
}

SpeechGateway::SpeechGateway(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Destroying a std::thread that is still joinable would terminate the process.
SpeechGateway::~SpeechGateway() { stop(); }

// Opens, binds and starts listening; each step runs only if the one before succeeded, so ec keeps
// the first failure. A bad address is InvalidValue, a port that cannot be taken Unavailable. No
// thread runs until everything has worked, so the error paths have nothing to stop.
Result<std::unique_ptr<SpeechGateway>> SpeechGateway::start(const std::string& host, Dependencies deps) {
  auto state = std::make_shared<State>(deps.settings, deps.tokens, std::move(deps.now_seconds), deps.guard);
  beast::error_code ec;
  // Accepts numeric addresses only; a name such as "localhost" is not resolved and gives the
  // error.
  const auto address = asio::ip::make_address(host, ec);
  if (ec) return Error{ErrorKind::InvalidValue, "the speech gateway cannot listen on " + host};
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(deps.settings.port));
  state->acceptor.open(endpoint.protocol(), ec);
  if (!ec) state->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) state->acceptor.bind(endpoint, ec);
  if (!ec) state->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    return Error{ErrorKind::Unavailable, "cannot bind the speech gateway to " + host + ":" +
                                             std::to_string(deps.settings.port) + " (is another copy running?)"};
  }
  // Asked from the socket, because port 0 lets the system choose. Stored before the thread starts,
  // since connections read it without a lock.
  state->port = state->acceptor.local_endpoint().port();
  // Has to come before run(), which returns at once when nothing is pending.
  state->accept();
  state->io_thread = std::thread([raw = state.get()] { raw->io.run(); });
  return std::unique_ptr<SpeechGateway>(new SpeechGateway(std::move(state)));
}

int SpeechGateway::port() const { return state_->port; }
std::size_t SpeechGateway::open_connections() const { return state_->connections; }
std::size_t SpeechGateway::running_tasks() const { return state_->tasks; }

// Must not be called from the gateway's own threads, because it joins them.
void SpeechGateway::stop() {
  if (!state_ || state_->stopped) return;
  state_->stopped = true;
  state_->stopping = true;
  // The list of connections belongs to the I/O thread, so they are dropped there.
  asio::post(state_->io, [state = state_] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
    for (auto& weak : state->live) {
      if (auto connection = weak.lock()) connection->drop();
    }
    state->live.clear();
  });
  // Running syntheses see `stopping` at their next piece; queued work returns at once.
  state_->workers.join();
  // The I/O loop ends by itself once the dropped connections have unwound; a relay still waiting on
  // its upstream is cut after a moment.
  for (int waited = 0; state_->connections > 0 && waited < 300; ++waited) {
    // Waits at most 300 * 10 ms = 3 seconds, with the loop still running so that handlers can
    // release their connections.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Abandons whatever is still pending, so run() returns and the join cannot wait on a slow peer.
  state_->io.stop();
  if (state_->io_thread.joinable()) state_->io_thread.join();
}

}  // namespace quorvel::services
