// A user's knowledge bases and their documents below "/api/document". Documents name the
// object-store path the user uploaded to ("upload/report.pdf"); the file itself lies in that
// user's own upload folder. "indexDocument" answers a Server-Sent Events stream of progress
// events that ends with "[DONE]", or with an "error" event saying why the document failed.
#include <filesystem>

#include "chat/handlers.hpp"
#include "chat/knowledge/indexer.hpp"
#include "chat/knowledge/knowledge_store.hpp"
#include "core/envelope.hpp"
#include "core/json_input.hpp"
#include "core/object_paths.hpp"
#include "core/object_signer.hpp"
#include "objects/object_store.hpp"

namespace quorvel::services {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Exactly this type, so the HTTP library does not compress (and hold back) the stream.
constexpr const char* kEventStreamType = "text/event-stream";

// Index 0 of the matches is the whole path and index 1 the "(.+)" group of the route. A route
// without such a group gives an empty id here instead of a read past the end, and check_id then
// judges it like any other text.
Result<std::string> path_id(const httplib::Request& req) {
  std::string id = req.matches.size() > 1 ? req.matches[1].str() : std::string();
  if (auto valid = check_id(id, "the id in the path"); !valid) return valid.error();
  return id;
}

// The file behind a document path of this user: their own upload folder in the object store.
Result<fs::path> user_file(ServiceContext& ctx, std::int64_t user, const std::string& path) {
  // The later steps work on the checked form of the path, not on the raw text, so the order must
  // stay. Paths from a request and paths read back from the store both come through here. The
  // result is only a name: callers still have to cope with a file that is not there.
  auto checked = check_object_path(path);
  if (!checked) return checked.error();
  if (!is_writable_object_path(checked.value())) {
    return Error{ErrorKind::Forbidden, "documents must be uploaded to the 'upload' folder"};
  }
  return object_store_root(ctx.settings.data_dir) / in_user_folder(checked.value(), ctx.signer.user_folder(user));
}

// Removes a stored file once no document of the user names it any more.
void remove_unused_file(ServiceContext& ctx, KnowledgeStore& store, std::int64_t user, const std::string& path) {
  // Must run after the rows are deleted: a document still in the store would count as a user of
  // its own path and keep the file. If the store cannot answer, the file stays as well, since a
  // leftover costs less than losing a file another document needs.
  auto in_use = store.path_in_use(user, path);
  if (!in_use || in_use.value()) return;
  auto file = user_file(ctx, user, path);
  if (!file) return;
  std::error_code ec;
  // With an error code the call does not throw, and the outcome is dropped: the rows are already
  // gone, so a missing or stuck file does not turn the request into a failure.
  fs::remove(file.value(), ec);
}

void save_base(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto base = parse_json_object(req.body);
  if (!base) return send_error(res, base.error());
  auto id = required_id(base.value(), "id");
  if (!id) return send_error(res, id.error());
  // The name may be left out, but if given it must be text. The test with contains comes first
  // because operator[] would add a null "name" to the record that is stored below.
  if (base.value().contains("name") && !base.value()["name"].is_string()) {
    return send_error(res, {ErrorKind::WrongType, "field 'name' must be a string"});
  }
  // Only the service decides which bases are built in.
  base.value().erase("builtin");
  KnowledgeStore store(ctx.db);
  if (auto saved = store.save_base(user.id, id.value(), stored_form(base.value())); !saved) return send_error(res, saved.error());
  send_ok(res, true);
}

void get_bases(ServiceContext& ctx, const AuthUser& user, const httplib::Request&, httplib::Response& res) {
  KnowledgeStore store(ctx.db);
  auto rows = store.bases(user.id);
  if (!rows) return send_error(res, rows.error());
  send_ok(res, parse_rows(rows.value()));
}

void delete_base(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto id = path_id(req);
  if (!id) return send_error(res, id.error());
  KnowledgeStore store(ctx.db);
  auto paths = store.delete_base(user.id, id.value());
  if (!paths) return send_error(res, paths.error());
  // Files go only once the delete in the store has succeeded. If two paths are both
  // "upload/a.pdf", the first round removes the file and the second finds nothing, which is no
  // error.
  for (const auto& path : paths.value()) remove_unused_file(ctx, store, user.id, path);
  send_ok(res, true);
}

void save_document(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto document = parse_json_object(req.body);
  if (!document) return send_error(res, document.error());
  auto id = required_id(document.value(), "id");
  if (!id) return send_error(res, id.error());
  auto base_id = required_id(document.value(), "baseId");
  if (!base_id) return send_error(res, base_id.error());
  auto path = required_string(document.value(), "path");
  if (!path) return send_error(res, path.error());
  auto name = required_string(document.value(), "name");
  if (!name) return send_error(res, name.error());
  // Only the error counts here. A path that could not be served is refused before a row exists,
  // rather than later when indexing starts.
  if (auto file = user_file(ctx, user.id, path.value()); !file) return send_error(res, file.error());
  // The type comes from the name, not from the path: a document named "notes.txt" with the path
  // "upload/17" is judged by "notes.txt".
  const auto type = document_type_of(name.value());
  if (!is_supported_document_type(type)) {
    return send_error(res, {ErrorKind::InvalidValue, "documents of type '" + type + "' cannot be read"});
  }
  KnowledgeStore store(ctx.db);
  // Handlers that change or index documents ask for own_base, while list_documents is content with
  // readable_base. Keep that split when adding a handler.
  auto base = store.own_base(user.id, base_id.value());
  if (!base) return send_error(res, base.error());
  // Whatever status or error the client sent is replaced, so a document saved again starts over.
  // The status is stored twice, in the body and as its own argument below, and the two must agree.
  document.value()["status"] = "uploaded";
  document.value().erase("error");
  auto saved = store.save_document(base.value(), user.id, id.value(), path.value(), stored_form(document.value()), "uploaded");
  if (!saved) return send_error(res, saved.error());
  // The client gets the record as changed here. It is moved out, so nothing may use the document
  // after this line.
  send_ok(res, std::move(document.value()));
}

void list_documents(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto id = path_id(req);
  if (!id) return send_error(res, id.error());
  KnowledgeStore store(ctx.db);
  auto base = store.readable_base(user.id, id.value());
  if (!base) return send_error(res, base.error());
  auto rows = store.documents(base.value());
  if (!rows) return send_error(res, rows.error());
  send_ok(res, parse_rows(rows.value()));
}

void delete_document(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto body = parse_json_object(req.body);
  if (!body) return send_error(res, body.error());
  auto id = required_id(body.value(), "documentId");
  if (!id) return send_error(res, id.error());
  auto base_id = required_id(body.value(), "baseId");
  if (!base_id) return send_error(res, base_id.error());
  KnowledgeStore store(ctx.db);
  auto base = store.own_base(user.id, base_id.value());
  if (!base) return send_error(res, base.error());
  // The stored path counts, not the one in the request.
  auto document = store.document(base.value(), id.value());
  // Read before the delete, because the path is still needed once the row has gone.
  if (!document) return send_error(res, document.error());
  auto removed = store.delete_document(base.value(), id.value());
  if (!removed) return send_error(res, removed.error());
  remove_unused_file(ctx, store, user.id, document.value().path);
  send_ok(res, true);
}

void list_segments(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto id = path_id(req);
  if (!id) return send_error(res, id.error());
  KnowledgeStore store(ctx.db);
  auto document = store.readable_document(user.id, id.value());
  if (!document) return send_error(res, document.error());
  // Segments are looked up by the sequence number of the stored document, so the access check in
  // readable_document has to come first.
  auto segments = store.segments(document.value().seq);
  if (!segments) return send_error(res, segments.error());
  auto list = Json::array();
  for (const auto& segment : segments.value()) {
    list.push_back({{"position", segment.position}, {"wordCount", segment.word_count}, {"content", segment.content}});
  }
  send_ok(res, std::move(list));
}

// One message of the stream, for example data: {"event":"error","content":"..."} and a blank line
// that ends it. The compact dump escapes line breaks inside strings, so a text with several lines
// cannot split the message.
std::string event(const Json& data) { return "data: " + stored_form(data) + "\n\n"; }

void index_document_stream(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req,
                           httplib::Response& res) {
  // All checks run before the stream is set up, because only until then can a failure be answered
  // with the usual error envelope. Later failures can only be told as an event.
  auto body = parse_json_object(req.body);
  if (!body) return send_error(res, body.error());
  auto id = required_id(body.value(), "documentId");
  if (!id) return send_error(res, id.error());
  auto base_id = required_id(body.value(), "baseId");
  if (!base_id) return send_error(res, base_id.error());
  KnowledgeStore store(ctx.db);
  auto base = store.own_base(user.id, base_id.value());
  if (!base) return send_error(res, base.error());
  auto document = store.document(base.value(), id.value());
  if (!document) return send_error(res, document.error());
  auto file = user_file(ctx, user.id, document.value().path);
  if (!file) return send_error(res, file.error());

  res.set_header("Cache-Control", "no-cache");
  // Asks a proxy that honours this header to pass each event on at once instead of collecting the
  // response.
  res.set_header("X-Accel-Buffering", "no");
  const auto timeout = ctx.settings.extract_timeout;
  // The provider runs after this handler has returned, so document, path and timeout are captured
  // by value and the local store cannot be used. The context is held by reference and must outlive
  // the server.
  res.set_chunked_content_provider(
      kEventStreamType, [&ctx, doc = document.value(), path = file.value(), timeout](std::size_t, httplib::DataSink& sink) {
        // The work goes on when the reader has gone (a closed window): the document still ends
        // up indexed or failed, and the page shows that the next time it lists documents.
        bool reader = true;
        // After the first failed write the flag stays false and later events are dropped, without
        // stopping the indexing.
        auto send = [&](const std::string& text) {
          if (reader) reader = sink.is_writable() && sink.write(text.data(), text.size());
        };
        KnowledgeStore store(ctx.db);
        ExtractOptions options;
        options.timeout = timeout;
        // No real percentage is negative, so the first report differs from these start values and
        // is sent.
        int last_percent = -1;
        std::string last_name;
        auto indexed = index_document(store, doc, path, file_fingerprint(path), options,
                                      [&](const std::string& name, int percent) {
                                        // Repeated reports are sent once: 40, 40, 41 under one
                                        // name gives two events. A new name with the same
                                        // percentage still goes out.
                                        if (name == last_name && percent == last_percent) return;
                                        last_name = name;
                                        last_percent = percent;
                                        send(event({{"event", name}, {"content", percent}}));
                                      });
        // Exactly one closing event is tried. For a failure the detail is preferred, and the
        // general error text stands in when the detail is empty.
        if (indexed) send("data: [DONE]\n\n");
        else send(event({{"event", "error"}, {"content", indexed.error().detail.empty() ? error_text(indexed.error())
                                                                                      : indexed.error().detail}}));
        // The whole job is done in a single call of the provider. Without done() the library would
        // call it again and index the document a second time; returning false for a lost reader
        // ends the stream instead.
        if (reader) sink.done();
        return reader;
      });
}

}  // namespace

// Each route is wrapped by signed_in, so the handlers can rely on a valid user. The "(.+)" groups
// also match slashes, so path_id has to check what they capture.
void add_document_routes(httplib::Server& server, ServiceContext& ctx) {
  const std::string base = std::string(kChatPrefix) + "/api/document";
  server.Post(base + "/saveBase", signed_in(ctx, save_base));
  server.Delete(base + "/deleteBase/(.+)", signed_in(ctx, delete_base));
  server.Get(base + "/getBases", signed_in(ctx, get_bases));
  server.Post(base + "/saveDocument", signed_in(ctx, save_document));
  server.Get(base + "/listDocuments/(.+)", signed_in(ctx, list_documents));
  server.Delete(base + "/deleteDocument", signed_in(ctx, delete_document));
  server.Post(base + "/indexDocument", signed_in(ctx, index_document_stream));
  server.Get(base + "/listSegments/(.+)", signed_in(ctx, list_segments));
}

}  // namespace quorvel::services
