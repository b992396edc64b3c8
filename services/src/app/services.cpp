/*
 * Builds everything the process shares inside one heap-allocated State, attaches the routes of
 * five HTTP servers to it and runs each server on its own thread beside the speech gateway.
 * start() goes from storage and keys to the guard and routes, then binds the ports, then fills in
 * the addresses that depend on them, and starts the threads last. A step that fails returns its
 * Error and drops the half-built State. Handlers keep references into State, so it has to stay at
 * one address until stop() has joined the listener threads; the destructor calls stop() for that
 * reason.
 */
#include "app/services.hpp"

#include <sodium.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include <sys/socket.h>

#include "chat/catalog/catalog.hpp"
#include "chat/gallery/gallery.hpp"
#include "chat/knowledge/builtin_bases.hpp"
#include "chat/painting_routes.hpp"
#include "core/body_limits.hpp"
#include "core/caller_guard.hpp"
#include "core/envelope.hpp"
#include "core/object_signer.hpp"
#include "core/speech_tokens.hpp"
#include "inpaint/inpaint_service.hpp"
#include "object_store/object_store_routes.hpp"
#include "objects/object_store.hpp"
#include "prediction/prediction_routes.hpp"
#include "speech/gateway.hpp"
#include "storage/schema.hpp"
#include "ui/ui_server.hpp"

namespace quorvel::services {

namespace fs = std::filesystem;

namespace {

// Workers for each server except chat, whose number comes from the settings.
constexpr std::size_t kSmallPoolThreads = 32;
constexpr int kBacklog = 1024;

// An empty path selects the embedded catalog. A path that is set but cannot be opened is an error
// and does not fall back to the embedded one, so a mistyped setting shows at startup.
Result<Catalog> load_catalog(const Settings& settings) {
  if (settings.catalog_file.empty()) return Catalog::parse(Catalog::embedded_text());
  std::ifstream in(settings.catalog_file, std::ios::binary);
  if (!in) return Error{ErrorKind::NotFound, "cannot read the catalog file " + settings.catalog_file};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Catalog::parse(text);
}

// Answers the HTTP library's own refusals (unknown path, oversized body, bad request) and
// unexpected exceptions in the envelope, so every error of the JSON services reads the same.
void answer_errors_as_json(httplib::Server& server) {
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    // A body means a handler has already written its own error, which must go out unchanged; an
    // error status without a body gets the envelope here.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const auto kind = error_kind_for_status(res.status);
    send_error(res, {kind, res.status == 404 ? "no such path" : ""});
    return httplib::Server::HandlerResponse::Handled;
  }));
  // The exception itself is dropped: the caller learns that something internal failed, but not the
  // exception's text.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    send_error(res, {ErrorKind::Internal, {}});
  });
  // Failures of ours (and of the upstream) go to stderr for whoever runs the services; the
  // path only, never the query (it may hold a signature) or headers (they hold tokens).
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    // Refusals in the 4xx range are the caller's doing and stay out of the log.
    if (res.status < 500) return;
    std::cerr << "quorvel-services: " << req.method << " " << req.path << " -> " << res.status << " "
              << res.body.substr(0, 300) << std::endl;
  });
}

void configure(httplib::Server& server, std::size_t threads, std::size_t max_body) {
  // The library calls this when it starts listening and takes ownership of the pool, hence the
  // bare new. A kept-alive connection occupies its worker until it closes, so the thread count
  // also bounds how many connections are served at once.
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(max_body);
  server.set_tcp_nodelay(true);
  // The front end and benchmarks reuse connections; the library's default closes after 5.
  server.set_keep_alive_max_count(1000);
}

// cpp-httplib 0.11 listens with a backlog of 5, so a burst of new connections (many replies
// started at once) overflows the accept queue and some are reset. Listening again with a
// larger backlog only changes the queue length; remove when the library takes a backlog.
class Listener : public httplib::Server {
public:
  // Needs a bound socket, so call it after one of the library's bind functions. It is a member of
  // a subclass because svr_sock_ is not public.
  void widen_backlog(int backlog) { ::listen(svr_sock_, backlog); }
};

// Returns the port really in use: the system's choice for port 0, otherwise the one asked for.
// From here on the system queues incoming connections, but none is answered until
// listen_after_bind() runs.
Result<int> bind(Listener& server, const std::string& host, int port, const char* name) {
  if (port == 0) {
    const int chosen = server.bind_to_any_port(host);
    if (chosen <= 0) return Error{ErrorKind::Unavailable, std::string("cannot bind the ") + name + " to " + host};
    server.widen_backlog(kBacklog);
    return chosen;
  }
  if (!server.bind_to_port(host, port)) {
    return Error{ErrorKind::Unavailable, std::string("cannot bind the ") + name + " to " + host + ":" +
                                             std::to_string(port) + " (is another copy running?)"};
  }
  server.widen_backlog(kBacklog);
  return port;
}

// Origins whose pages may call the services, besides the host's and the UI server's own.
std::vector<std::string> allowed_origins(const Settings& cfg) {
  auto origins = cfg.extra_cors_origins;
  if (!cfg.site_url.empty()) origins.push_back(cfg.site_url);
  return origins;
}

// Names the listeners are reached by: the configured ones, the listening address, and the
// public address pre-signed URLs carry.
std::vector<std::string> host_names(const Settings& cfg) {
  auto names = cfg.allowed_hosts;
  // The wildcard addresses mean "every interface" and are not names a client would send, so they
  // are left out.
  if (cfg.host != "0.0.0.0" && cfg.host != "::") {
    // A colon marks an IPv6 address, which a Host header carries in brackets: "::1" is added as
    // "[::1]".
    names.push_back(cfg.host.find(':') != std::string::npos ? "[" + cfg.host + "]" : cfg.host);
  }
  if (const auto origin = origin_of(cfg.public_url); !origin.empty()) names.push_back(origin.substr(origin.find("://") + 3));
  return names;
}

}  // namespace

// The optionals let start() fill the members one by one, in the order they depend on each other.
// Members are destroyed in reverse order, so the servers, declared below the stores, go away
// before the stores their handlers use. Keep that order when adding a member.
struct Services::State {
  Settings settings;
  Clock clock;
  // Shared with the request handlers through the context; atomic because they read it on server
  // threads while stop() sets it.
  std::atomic<bool> stopping{false};
  std::optional<Database> db;
  std::optional<UserStore> users;
  std::optional<RecordStore> records;
  std::optional<ObjectSigner> signer;
  std::optional<ObjectStore> objects;
  std::optional<Catalog> catalog;
  std::optional<CallerGuard> guard;
  std::optional<ServiceContext> context;
  std::optional<PaintingStore> paintings;
  std::optional<PaintingContext> painting;
  std::optional<inpaint::InpaintService> inpaint;
  std::optional<Gallery> gallery;
  std::optional<SpeechTokens> speech_tokens;
  std::unique_ptr<SpeechGateway> speech;
  // Empty until the object store's port is known; the context reads it through a callback.
  std::string object_store_origin;
  Listener chat;
  Listener object_store;
  Listener ui;
  Listener prediction;
  Listener inpaint_server;
  int chat_port = 0;
  int inpaint_port = 0;
  int object_store_port = 0;
  int ui_port = 0;
  int prediction_port = 0;
  std::vector<std::thread> listeners;
  // Makes a second stop() return at once. Only stop() touches it and it is not atomic, so calls to
  // stop() must not overlap.
  bool stopped = false;
};

Services::Services(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The listener threads must be joined before State goes: destroying a joinable std::thread ends
// the process.
Services::~Services() { stop(); }

// Every error return lies before the first listener thread is created, so a failed start has no
// thread to join. Keep new steps that can fail above the loop that starts the threads.
Result<std::unique_ptr<Services>> Services::start(Settings settings, Clock clock) {
  // Comes before anything that uses keys. libsodium returns 1 when it is already initialised, as
  // on a second start in one process, so only negative results are failures.
  if (sodium_init() < 0) return Error{ErrorKind::Internal, "libsodium cannot start"};
  auto s = std::make_unique<State>();
  s->settings = std::move(settings);
  s->clock = std::move(clock);
  // The parameter has been moved from; read the settings through cfg from here on.
  const auto& cfg = s->settings;

  std::error_code ec;
  // An existing folder also makes this return false, so the error code decides and not the return
  // value.
  fs::create_directories(cfg.data_dir, ec);
  if (ec) return Error{ErrorKind::Internal, "cannot create the data folder " + cfg.data_dir + ": " + ec.message()};
  auto db = Database::open((fs::path(cfg.data_dir) / "services.sqlite3").string());
  if (!db) return db.error();
  s->db.emplace(std::move(db.value()));
  // The schema has to be current before the stores and the seeding of the built-in bases use the
  // database.
  if (auto migrated = migrate(*s->db); !migrated) return migrated.error();
  s->users.emplace(*s->db);
  s->records.emplace(*s->db);
  auto signer = ObjectSigner::load_or_create((fs::path(cfg.data_dir) / "signing.key").string());
  if (!signer) return signer.error();
  s->signer.emplace(signer.value());
  auto objects = ObjectStore::open(cfg.data_dir);
  if (!objects) return objects.error();
  s->objects.emplace(std::move(objects.value()));
  if (auto seeded = s->objects->seed_from(cfg.seed_dir); !seeded) return seeded.error();
  ExtractOptions builtin_options;
  builtin_options.timeout = cfg.extract_timeout;
  if (auto seeded = seed_builtin_bases(*s->db, cfg.knowledge_seed_dir, builtin_options); !seeded) return seeded.error();
  auto catalog = load_catalog(cfg);
  if (!catalog) return catalog.error();
  s->catalog.emplace(std::move(catalog.value()));
  s->guard.emplace(allowed_origins(cfg), host_names(cfg));
  // Without a gallery file the gallery is empty, which is no error. The explicit Result gives both
  // branches the same type.
  auto gallery = cfg.gallery_file.empty() ? Result<Gallery>(Gallery{}) : Gallery::load(cfg.gallery_file);
  if (!gallery) return gallery.error();
  s->gallery.emplace(std::move(gallery.value()));
  auto media = inpaint::MediaFolders::open(fs::path(cfg.data_dir) / "inpaint");
  if (!media) return media.error();
  s->inpaint.emplace(cfg.inpaint_max_pixels, std::move(media.value()),
                     inpaint::InpaintUpstream(cfg.inpaint_upstream_url, cfg.inpaint_upstream_timeout));

  // The unique_ptr is moved into Services at the end, but the State it points to stays where it
  // is, so this pointer remains good. The callback looks the origin up at each call because it is
  // still empty now.
  State* raw = s.get();
  s->context.emplace(ServiceContext{s->settings, *s->users, *s->records, *s->db, *s->signer, *s->catalog, s->clock,
                                    s->stopping, [raw] { return raw->object_store_origin; }});

  configure(s->chat, cfg.threads, cfg.max_body_bytes);
  configure(s->object_store, kSmallPoolThreads, cfg.max_object_bytes);
  // The UI and prediction servers take small bodies only: 64 * 1024 is 65536 bytes.
  configure(s->ui, kSmallPoolThreads, 64 * 1024);
  configure(s->prediction, kSmallPoolThreads, 64 * 1024);
  // Pictures travel as data URLs, so the inpainting bodies are as large as objects.
  configure(s->inpaint_server, kSmallPoolThreads, cfg.max_object_bytes);
  s->guard->install(s->chat, BodyRule::Json, send_error, {std::string(kChatPrefix) + "/storage/getPostUrlSignature"});
  s->guard->install(s->object_store, BodyRule::Any, send_error);
  s->guard->install(s->prediction, BodyRule::Json, send_error);
  s->guard->install(s->ui, BodyRule::Any, send_error);
  // Inpainting reports errors through its own writer and also admits form bodies.
  s->guard->install(s->inpaint_server, BodyRule::JsonOrForm, inpaint::send_errors);
  // The UI server is not in this list, and inpainting gets its own handlers from
  // answer_library_errors below.
  for (auto* server : {&s->chat, &s->object_store, &s->prediction}) answer_errors_as_json(*server);
  add_account_routes(s->chat, *s->context);
  add_chat_data_routes(s->chat, *s->context);
  add_public_agent_routes(s->chat, *s->context);
  add_completion_routes(s->chat, *s->context);
  add_upload_signature_routes(s->chat, *s->context);
  s->paintings.emplace(*s->db, *s->objects);
  s->painting.emplace(PaintingContext{*s->context, *s->paintings, std::nullopt});
  // Without a URL image_server stays empty; the painting routes are added either way.
  if (!cfg.sd_webui_url.empty()) s->painting->image_server.emplace(cfg.sd_webui_url, cfg.sd_webui_timeout, s->stopping);
  add_painting_routes(s->chat, *s->painting);
  add_prediction_routes(s->prediction);
  add_share_routes(s->chat, *s->context);
  add_document_routes(s->chat, *s->context);
  add_agent_admin_routes(s->chat, *s->context);
  add_gallery_routes(s->chat, *s->gallery);
  // One object serves both the token routes of the chat service and the speech gateway, so what
  // the first issues is checked with the same key by the second.
  s->speech_tokens.emplace(s->signer->key_for(KeyPurpose::SpeechToken));
  add_speech_token_routes(s->chat, *s->context, *s->speech_tokens);
  add_object_store_routes(s->object_store, ObjectStoreRoutes{*s->objects, *s->signer, s->clock, cfg.max_object_bytes});
  add_ui_routes(s->ui, cfg.ui_dir);
  inpaint::answer_library_errors(s->inpaint_server);
  inpaint::add_inpaint_routes(s->inpaint_server, *s->inpaint);
  inpaint::add_media_routes(s->inpaint_server, *s->inpaint);

  // All five ports are taken before any server runs, so a port in use fails the whole start and
  // never leaves some services answering without the others.
  auto chat_port = bind(s->chat, cfg.host, cfg.chat_port, "chat service");
  if (!chat_port) return chat_port.error();
  auto store_port = bind(s->object_store, cfg.host, cfg.object_store_port, "object store");
  if (!store_port) return store_port.error();
  auto ui_port = bind(s->ui, cfg.host, cfg.ui_port, "UI server");
  if (!ui_port) return ui_port.error();
  auto prediction_port = bind(s->prediction, cfg.host, cfg.prediction_port, "prediction server");
  if (!prediction_port) return prediction_port.error();
  auto inpaint_port = bind(s->inpaint_server, cfg.host, cfg.inpaint_port, "inpainting service");
  if (!inpaint_port) return inpaint_port.error();
  s->inpaint_port = inpaint_port.value();
  // The gateway gets a pointer to the guard inside State, not a copy, so the origins allowed below
  // count for it too. This is the last step that can fail.
  auto speech = SpeechGateway::start(cfg.host, {cfg.speech, *s->speech_tokens, s->clock.now_seconds, &*s->guard});
  if (!speech) return speech.error();
  s->speech = std::move(speech.value());
  s->chat_port = chat_port.value();
  s->object_store_port = store_port.value();
  s->ui_port = ui_port.value();
  s->prediction_port = prediction_port.value();
  // Has to wait for the bind, since a configured port of 0 says nothing about the real one. A
  // configured public URL takes precedence.
  s->object_store_origin =
      cfg.public_url.empty() ? "http://" + cfg.host + ":" + std::to_string(s->object_store_port) : cfg.public_url;
  s->guard->allow_origin("http://" + (cfg.host.find(':') != std::string::npos ? "[" + cfg.host + "]" : cfg.host) + ":" +
                         std::to_string(s->ui_port));
  s->guard->allow_origin("http://127.0.0.1:" + std::to_string(s->ui_port));
  s->guard->allow_origin("http://localhost:" + std::to_string(s->ui_port));

  // Starts last, so no HTTP request meets half-filled state. Each thread copies the pointer,
  // because the loop variable changes with every turn.
  for (auto* server : {&s->chat, &s->object_store, &s->ui, &s->prediction, &s->inpaint_server}) {
    s->listeners.emplace_back([server] { server->listen_after_bind(); });
  }
  // The constructor is private, which rules out std::make_unique.
  return std::unique_ptr<Services>(new Services(std::move(s)));
}

int Services::chat_port() const { return state_->chat_port; }
int Services::object_store_port() const { return state_->object_store_port; }
int Services::ui_port() const { return state_->ui_port; }
int Services::prediction_port() const { return state_->prediction_port; }
int Services::inpaint_port() const { return state_->inpaint_port; }
// The gateway pointer is set in every Services that start() hands out, so it needs no null check.
int Services::speech_port() const { return state_->speech->port(); }
const SpeechGateway& Services::speech_gateway() const { return *state_->speech; }

// Prints the ports that were bound, so a caller who asked for port 0 can read the real ones here.
std::vector<std::string> Services::listening_lines() const {
  const auto& host = state_->settings.host;
  return {
      "listening chat http://" + host + ":" + std::to_string(state_->chat_port) + kChatPrefix,
      "listening object-store http://" + host + ":" + std::to_string(state_->object_store_port),
      "listening ui http://" + host + ":" + std::to_string(state_->ui_port),
      "listening prediction http://" + host + ":" + std::to_string(state_->prediction_port),
      "listening inpaint http://" + host + ":" + std::to_string(state_->inpaint_port) + inpaint::kApiPrefix,
      "listening speech ws://" + host + ":" + std::to_string(state_->speech->port()) + "/ws/v1",
  };
}

void Services::stop() {
  if (!state_ || state_->stopped) return;
  state_->stopped = true;
  // Must come before the servers are stopped: a listener thread ends only after its workers have
  // finished, and a streaming reply would hold it up until it sees this flag.
  state_->stopping = true;
  for (auto* server : {&state_->chat, &state_->object_store, &state_->ui, &state_->prediction, &state_->inpaint_server}) {
    // A listener thread that has not entered its loop yet would miss stop(); wait for it.
    for (int waited = 0; !server->is_running() && waited < 2000; ++waited) {
      // At most 2000 waits of 1 ms, so a server that never came up delays the shutdown by about
      // two seconds and not forever.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server->stop();
  }
  for (auto& listener : state_->listeners) listener.join();
  if (state_->speech) state_->speech->stop();
}

}  // namespace quorvel::services
