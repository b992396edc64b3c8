/*
 * Sends a chat request over HTTP on a separate thread and turns the answer into a queue of reply
 * events that the serving connection pulls from. UpstreamSource::open builds the request, starts
 * read_upstream and waits until the status is 200 or the exchange is over; only a 200 yields a
 * stream. The two threads share one Channel, whose mutex guards what they hand over and whose
 * condition variable announces changes. The side that gives up sets cancelled, stops the client
 * and then joins the reader.
 */
#include "chat/completion/upstream.hpp"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "chat/completion/sse_parser.hpp"

namespace quorvel::services {

namespace {

// Once the kept error text reaches this many bytes, later chunks are dropped; the chunk that
// crosses the mark is kept whole.
constexpr std::size_t kErrorBodyLimit = 4096;

// State shared by the reading thread and the connection that pulls from it.
struct Channel {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<ReplyEvent> events;
  bool headers_known = false;
  bool finished = false;
  int status = 0;
  std::string failure;  // set when the connection failed before any headers
  std::string error_body;
  // Atomic because the reader's callbacks check it without taking the mutex.
  std::atomic<bool> cancelled{false};
  std::unique_ptr<httplib::Client> client;

  void push(ReplyEvent event) {
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
    }
    changed.notify_all();
  }
};

// Returns the content string of the first choice, or an empty string when any level is absent or
// of another type. The checks come first because the const operator[] of the JSON library must not
// be used with a missing key.
std::string text_of_choice(const nlohmann::ordered_json& answer, const char* member) {
  if (!answer.is_object() || !answer.contains("choices") || !answer["choices"].is_array() || answer["choices"].empty()) {
    return {};
  }
  const auto& choice = answer["choices"][0];
  if (!choice.is_object() || !choice.contains(member) || !choice[member].is_object()) return {};
  const auto& part = choice[member];
  return part.contains("content") && part["content"].is_string() ? part["content"].get<std::string>() : std::string();
}

class UpstreamStream : public ReplyStream {
public:
  UpstreamStream(std::shared_ptr<Channel> channel, std::thread reader, const std::atomic<bool>& stopping)
      : channel_(std::move(channel)), reader_(std::move(reader)), stopping_(stopping) {}

  // The order matters: the flag makes the callbacks refuse more data, stop ends a blocked
  // transfer, and join then waits for the reader to wind up. Destroying a std::thread that is
  // still joinable would terminate the process.
  ~UpstreamStream() override {
    channel_->cancelled = true;
    channel_->client->stop();
    if (reader_.joinable()) reader_.join();
  }

  ReplyEvent next() override {
    std::unique_lock lock(channel_->mutex);
    // Queued events go out before the stopping flag is looked at. That flag does not signal the
    // condition variable, hence the wake-up every 100 ms. Nothing is queued after ReplyEnd, so a
    // further call would wait until shutdown.
    while (channel_->events.empty()) {
      if (stopping_.load()) return Error{ErrorKind::Unavailable, "the service is stopping"};
      channel_->changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    auto event = std::move(channel_->events.front());
    channel_->events.pop_front();
    return event;
  }

private:
  std::shared_ptr<Channel> channel_;
  std::thread reader_;
  const std::atomic<bool>& stopping_;
};

void read_upstream(const std::shared_ptr<Channel>& channel, httplib::Request request) {
  bool event_stream = false;
  bool ended = false;
  std::string json_body;
  SseParser parser([&](const std::string& data) {
    if (data == "[DONE]") {
      ended = true;
      return false;
    }
    auto event = nlohmann::ordered_json::parse(data, nullptr, false);
    if (event.is_discarded()) return true;  // keep-alive noise or a provider's extension
    if (event.is_object() && event.contains("error")) {
      channel->push(Error{ErrorKind::Upstream, "the model service reported: " + event["error"].dump()});
      ended = true;
      return false;
    }
    if (auto piece = text_of_choice(event, "delta"); !piece.empty()) channel->push(ReplyPiece{std::move(piece)});
    return true;
  });

  request.response_handler = [&](const httplib::Response& response) {
    {
      std::lock_guard lock(channel->mutex);
      channel->status = response.status;
      channel->headers_known = true;
    }
    channel->changed.notify_all();
    event_stream = response.get_header_value("Content-Type").rfind("text/event-stream", 0) == 0;
    return !channel->cancelled;
  };
  request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
    if (channel->cancelled) return false;
    // Read without the mutex because only this thread writes the status. The body of a refusal is
    // collected for open to report.
    if (channel->status != 200) {
      if (channel->error_body.size() < kErrorBodyLimit) channel->error_body.append(data, length);
      return true;
    }
    if (event_stream) {
      parser.feed(std::string_view(data, length));
      return !ended;
    }
    json_body.append(data, length);
    return true;
  };

  const auto result = channel->client->send(request);
  bool headers_known = false;
  int status = 0;
  {
    std::lock_guard lock(channel->mutex);
    headers_known = channel->headers_known;
    status = channel->status;
    if (!headers_known) channel->failure = "cannot reach the model service (" + httplib::to_string(result.error()) + ")";
  }
  if (headers_known && status == 200) {
    if (event_stream) {
      // Must come before the broke_off test: a final "[DONE]" with no blank line after it sets
      // ended only here.
      if (!ended) parser.finish();
      // Stopping at "[DONE]" cancels the transfer, so result is a failure then too; ended tells
      // that case from a real break.
      const bool broke_off = !ended && !result && !channel->cancelled;
      if (broke_off) {
        channel->push(Error{ErrorKind::Upstream, "the model service broke off its answer"});
      } else {
        channel->push(ReplyEnd{});
      }
    } else {
      // An upstream may answer with one JSON document despite the stream flag; its text sits under
      // "message", not "delta".
      auto answer = nlohmann::ordered_json::parse(json_body, nullptr, false);
      if (auto text = text_of_choice(answer, "message"); !text.empty()) channel->push(ReplyPiece{std::move(text)});
      channel->push(ReplyEnd{});
    }
  }
  {
    std::lock_guard lock(channel->mutex);
    // Set last, so that a waiter seeing it finds the failure text and the error body complete.
    channel->finished = true;
  }
  channel->changed.notify_all();
}

}  // namespace

UpstreamSource::UpstreamSource(const Settings& settings, const std::atomic<bool>& stopping)
    : key_(settings.upstream_key), models_(settings.upstream_models), stopping_(stopping) {
  const auto& url = settings.upstream_url;
  const auto scheme_end = url.find("://");
  const auto path_start = scheme_end == std::string::npos ? std::string::npos : url.find('/', scheme_end + 3);
  origin_ = url.substr(0, path_start);
  path_prefix_ = path_start == std::string::npos ? std::string() : url.substr(path_start);
}

std::string UpstreamSource::upstream_model(const std::string& model) const {
  if (const auto it = models_.find(model); it != models_.end()) return it->second;
  if (const auto any = models_.find("*"); any != models_.end()) return any->second;
  return model;
}

Result<std::unique_ptr<ReplyStream>> UpstreamSource::open(const CompletionRequest& request) {
  nlohmann::ordered_json body{{"model", upstream_model(request.model)}, {"stream", true}};
  auto& messages = body["messages"] = nlohmann::ordered_json::array();
  for (const auto& turn : request.messages) messages.push_back({{"role", turn.role}, {"content", turn.content}});
  // Optional settings are sent only when the request has them, which leaves the others to the
  // upstream's own defaults.
  if (request.temperature) body["temperature"] = *request.temperature;
  if (request.top_p) body["top_p"] = *request.top_p;
  if (request.presence_penalty) body["presence_penalty"] = *request.presence_penalty;
  if (request.frequency_penalty) body["frequency_penalty"] = *request.frequency_penalty;
  if (request.max_tokens) body["max_tokens"] = *request.max_tokens;

  httplib::Request upstream_request;
  upstream_request.method = "POST";
  upstream_request.path = path_prefix_ + "/chat/completions";
  // The replace handler swaps invalid UTF-8 for U+FFFD; the default one would throw.
  upstream_request.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  upstream_request.set_header("Content-Type", "application/json");
  upstream_request.set_header("Accept", "text/event-stream");
  if (!key_.empty()) upstream_request.set_header("Authorization", "Bearer " + key_);

  auto channel = std::make_shared<Channel>();
  channel->client = std::make_unique<httplib::Client>(origin_);
  channel->client->set_connection_timeout(10);
  channel->client->set_read_timeout(120);
  std::thread reader(read_upstream, channel, std::move(upstream_request));

  std::unique_lock lock(channel->mutex);
  // A refusal is known once the status is, but its body explains it: wait for that too.
  while (!channel->finished && !(channel->headers_known && channel->status == 200)) {
    if (stopping_.load()) {
      // The reader needs the mutex to finish, so joining with it held would deadlock.
      lock.unlock();
      channel->cancelled = true;
      channel->client->stop();
      reader.join();
      return Error{ErrorKind::Unavailable, "the service is stopping"};
    }
    channel->changed.wait_for(lock, std::chrono::milliseconds(100));
  }
  // A short answer may already be finished here; its events still wait in the channel's queue.
  if (channel->headers_known && channel->status == 200) {
    lock.unlock();
    return std::unique_ptr<ReplyStream>(std::make_unique<UpstreamStream>(channel, std::move(reader), stopping_));
  }
  const auto status = channel->status;
  const auto failure = channel->failure;
  const auto error_body = channel->error_body;
  lock.unlock();
  reader.join();
  if (!failure.empty()) return Error{ErrorKind::Upstream, failure};
  return Error{ErrorKind::Upstream, "the model service answered HTTP " + std::to_string(status) + ": " + error_body};
}

}  // namespace quorvel::services
