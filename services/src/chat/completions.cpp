// Chat completions below "/public/chat/gpt": "v1/chat/completions" streams Server-Sent Events
// (unless the body asks `stream` false), "invoke/v1/chat/completions" answers whole JSON.
#include <memory>

#include "chat/completion/answer_format.hpp"
#include "chat/completion/knowledge_answer.hpp"
#include "chat/completion/offline_responder.hpp"
#include "chat/completion/test_mode.hpp"
#include "chat/completion/upstream.hpp"
#include "chat/context.hpp"
#include "chat/knowledge/knowledge_store.hpp"
#include "core/envelope.hpp"
#include "core/tokens.hpp"

namespace quorvel::services {

namespace {

// Exactly this type: the HTTP library compresses every other "text/" answer for clients that
// accept brotli or gzip (browsers do), and a compressor holds pieces back until it has enough
// to flush, which would turn the stream into a few late bursts.
constexpr const char* kEventStreamType = "text/event-stream";
constexpr auto kDefaultStall = std::chrono::milliseconds(75'000);
constexpr auto kDefaultSlowPace = std::chrono::milliseconds(400);
constexpr long long kDefaultFailAfter = 3;
constexpr int kKnowledgePassages = 4;

struct Drained {
  std::string text;
  std::optional<Error> error;
};

Drained drain(ReplyStream& stream) {
  Drained drained;
  for (;;) {
    auto event = stream.next();
    if (auto* piece = std::get_if<ReplyPiece>(&event)) {
      drained.text += piece->text;
    } else if (auto* error = std::get_if<Error>(&event)) {
      drained.error = *error;
      return drained;
    } else {
      return drained;
    }
  }
}

// State of one streamed answer, kept alive by the content provider that writes it.
struct StreamingAnswer {
  std::unique_ptr<ReplyStream> source;
  AnswerIdentity identity;
  TestSwitch test;
  long long pieces_sent = 0;
};

class CompletionHandler {
public:
  CompletionHandler(ServiceContext& ctx, std::unique_ptr<ReplySource> source) : ctx_(ctx), source_(std::move(source)) {}

  void handle(const httplib::Request& req, httplib::Response& res, bool invoke_path) {
    auto request = parse_completion_request(req.body);
    if (!request) return send_error(res, request.error());
    const auto test = parse_test_switch(req.get_header_value("X-Quorvel-Test-Mode"), request.value().model);
    if (!test) return send_error(res, {ErrorKind::InvalidValue, "unknown test mode"});

    if (test->mode == TestMode::Stall) {
      const auto stall = test->number ? std::chrono::milliseconds(*test->number) : kDefaultStall;
      if (!pause_unless_stopping(stall, ctx_.stopping)) return send_error(res, {ErrorKind::Unavailable, "stopping"});
    }
    if (test->mode == TestMode::Unauthorized) {
      return send_error(res, {ErrorKind::Unauthorized, "test mode 'unauthorized'"});
    }

    const AnswerIdentity identity{"chatcmpl-" + random_hex(12), request.value().model, ctx_.clock.now_seconds()};
    const bool stream = !invoke_path && request.value().stream.value_or(true);
    if (test->mode == TestMode::Empty) {
      if (stream) return res.set_content(stream_end(identity), kEventStreamType);
      return res.set_content(whole_answer(identity, ""), "application/json; charset=utf-8");
    }

    if (!request.value().base_id.empty()) {
      if (auto found = attach_knowledge(req, request.value()); !found) return send_error(res, found.error());
    }
    auto opened = source_->open(request.value());
    if (!opened) return send_error(res, opened.error());

    if (test->mode == TestMode::PlainText || !stream) {
      return answer_whole(res, *opened.value(), identity, *test);
    }
    auto answer = std::make_shared<StreamingAnswer>(StreamingAnswer{std::move(opened.value()), identity, *test});
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(kEventStreamType,
                                     [this, answer](std::size_t, httplib::DataSink& sink) { return write_next(*answer, sink); });
  }

private:
  // A request naming a knowledge base carries the account's token: the base must be the
  // account's own or a built-in one. Anyone may ask the built-in bases. The passages found go
  // into the request: the offline responder quotes them, an upstream model gets them as a
  // system message ahead of the conversation.
  Status attach_knowledge(const httplib::Request& req, CompletionRequest& request) {
    Owner owner;
    if (req.has_header("X-Access-Token")) {
      auto user = authenticate(ctx_, req);
      if (!user) return user.error();
      owner = user.value().id;
    }
    KnowledgeStore store(ctx_.db);
    auto base = store.readable_base(owner, request.base_id);
    if (!base) return base.error();
    std::string question;
    for (auto it = request.messages.rbegin(); it != request.messages.rend(); ++it) {
      if (it->role == "user") {
        question = it->content;
        break;
      }
    }
    auto hits = store.search(base.value().seq, question, kKnowledgePassages);
    if (!hits) return hits.error();
    KnowledgeContext knowledge{base.value().name, {}};
    for (auto& hit : hits.value()) {
      knowledge.passages.push_back({std::move(hit.document_name), hit.position, std::move(hit.content)});
    }
    if (!ctx_.settings.upstream_url.empty()) {
      request.messages.insert(request.messages.begin(),
                              ChatTurn{"system", knowledge_system_prompt(knowledge, is_cjk_text(question))});
    }
    request.knowledge = std::move(knowledge);
    return done();
  }

  void answer_whole(httplib::Response& res, ReplyStream& stream, const AnswerIdentity& identity, const TestSwitch& test) {
    auto drained = drain(stream);
    if (drained.error) return send_error(res, *drained.error);
    switch (test.mode) {
      case TestMode::PlainText: return res.set_content(drained.text, "text/plain; charset=utf-8");
      case TestMode::BadJson: return res.set_content("this answer is not JSON {", "application/json; charset=utf-8");
      case TestMode::Fail: return send_error(res, {ErrorKind::Internal, "test mode 'fail'"});
      default: return res.set_content(whole_answer(identity, drained.text), "application/json; charset=utf-8");
    }
  }

  // Writes one event per call; false breaks the connection, which the client sees as a
  // transport failure: that is how a source failing midway (and test mode "fail") show.
  bool write_next(StreamingAnswer& answer, httplib::DataSink& sink) {
    if (ctx_.stopping.load() || !sink.is_writable()) return false;
    const auto& test = answer.test;
    if (test.mode == TestMode::Slow) {
      const auto pace = test.number ? std::chrono::milliseconds(*test.number) : kDefaultSlowPace;
      if (!pause_unless_stopping(pace, ctx_.stopping)) return false;
    }
    auto event = answer.source->next();
    if (auto* piece = std::get_if<ReplyPiece>(&event)) {
      if (test.mode == TestMode::Fail && answer.pieces_sent >= test.number.value_or(kDefaultFailAfter)) return false;
      std::string out;
      if (test.mode == TestMode::BadJson) out += "data: this event is not JSON {\n\n";
      out += stream_event(answer.identity, piece->text);
      ++answer.pieces_sent;
      return sink.write(out.data(), out.size());
    }
    if (std::holds_alternative<Error>(event)) return false;
    const auto end = stream_end(answer.identity);
    if (!sink.write(end.data(), end.size())) return false;
    sink.done();
    return true;
  }

  ServiceContext& ctx_;
  std::unique_ptr<ReplySource> source_;
};

}  // namespace

void add_completion_routes(httplib::Server& server, ServiceContext& ctx) {
  std::unique_ptr<ReplySource> source;
  if (ctx.settings.upstream_url.empty()) {
    source = std::make_unique<OfflineResponder>(ctx.settings.offline_pace, ctx.stopping);
  } else {
    source = std::make_unique<UpstreamSource>(ctx.settings, ctx.stopping);
  }
  auto handler = std::make_shared<CompletionHandler>(ctx, std::move(source));
  const std::string base = std::string(kChatPrefix) + "/public/chat/gpt";
  server.Post(base + "/v1/chat/completions",
              [handler](const httplib::Request& req, httplib::Response& res) { handler->handle(req, res, false); });
  server.Post(base + "/invoke/v1/chat/completions",
              [handler](const httplib::Request& req, httplib::Response& res) { handler->handle(req, res, true); });
}

}  // namespace quorvel::services
