// The signed-in user's sessions, messages and own agents below "/api/chat/data".
#include <string>
#include <vector>

#include "chat/handlers.hpp"
#include "core/envelope.hpp"
#include "core/json_input.hpp"

namespace quorvel::services {

namespace {

constexpr long long kDefaultPageSize = 15;
// The error text in get_messages_by_page spells this limit out as 500, so change both together.
constexpr long long kMaxPageSize = 500;

// Takes the id from the first capture group of the route pattern. A route without a group gives an
// empty id, which goes through check_id like any other.
Status path_id(const httplib::Request& req, std::string& id) {
  id = req.matches.size() > 1 ? req.matches[1].str() : std::string();
  return check_id(id, "the id in the path");
}

// Separates three outcomes of a delete: a failed call passes its error on, a successful call that
// removed nothing becomes NotFound, and a removal answers true. `what` is put into the NotFound
// text.
void reply_deleted(httplib::Response& res, const Result<bool>& removed, const std::string& what) {
  if (!removed) return send_error(res, removed.error());
  if (!removed.value()) return send_error(res, {ErrorKind::NotFound, "no " + what + " with this id"});
  send_ok(res, true);
}

// The record is filed under the id in the body and the signed-in user's id, so an owner named in
// the body has no say in where it goes. The time comes from the service clock, not from the
// client.
void save_session(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto session = parse_json_object(req.body);
  if (!session) return send_error(res, session.error());
  auto id = required_id(session.value(), "id");
  if (!id) return send_error(res, id.error());
  auto saved = ctx.records.save_session(user.id, id.value(), stored_form(session.value()), ctx.clock.now_millis());
  if (!saved) return send_error(res, saved.error());
  send_ok(res, true);
}

// Rows come back in stored form, and parse_rows turns them into JSON for the reply.
void get_sessions(ServiceContext& ctx, const AuthUser& user, const httplib::Request&, httplib::Response& res) {
  auto rows = ctx.records.sessions(user.id);
  if (!rows) return send_error(res, rows.error());
  send_ok(res, parse_rows(rows.value()));
}

// The user's id goes along with the session id, so the delete is asked for on behalf of this user.
// The path id is checked before the records are touched.
void delete_session(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  std::string id;
  if (auto valid = path_id(req, id); !valid) return send_error(res, valid.error());
  reply_deleted(res, ctx.records.delete_session(user.id, id), "session");
}

// Needs two ids, its own and that of its session; both are checked before anything is written.
// Unlike save_session it passes no time to the records.
void save_message(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto message = parse_json_object(req.body);
  if (!message) return send_error(res, message.error());
  auto id = required_id(message.value(), "id");
  if (!id) return send_error(res, id.error());
  auto session_id = required_id(message.value(), "sessionId");
  if (!session_id) return send_error(res, session_id.error());
  auto saved = ctx.records.save_message(user.id, id.value(), session_id.value(), stored_form(message.value()));
  if (!saved) return send_error(res, saved.error());
  send_ok(res, true);
}

// Asks for the session's messages without a size or offset; get_messages_by_page is the variant
// with limits.
void get_messages(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  std::string session_id;
  if (auto valid = path_id(req, session_id); !valid) return send_error(res, valid.error());
  auto rows = ctx.records.messages(user.id, session_id);
  if (!rows) return send_error(res, rows.error());
  send_ok(res, parse_rows(rows.value()));
}

// Pages count from 1; page n holds messages (n-1)*size .. n*size-1, oldest first.
void get_messages_by_page(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req,
                          httplib::Response& res) {
  auto body = parse_json_object(req.body);
  if (!body) return send_error(res, body.error());
  auto session_id = required_id(body.value(), "sessionId");
  if (!session_id) return send_error(res, session_id.error());
  auto page = optional_integer(body.value(), "page");
  if (!page) return send_error(res, page.error());
  auto size = optional_integer(body.value(), "pageSize");
  if (!size) return send_error(res, size.error());
  // Fields left out fall back to the first page and the default size; values that were given are
  // range-checked below.
  const long long page_number = page.value().value_or(1);
  const long long page_size = size.value().value_or(kDefaultPageSize);
  // The upper bound also keeps the offset small: at most 999,999 * 500 = 499,999,500, far from
  // overflowing.
  if (page_number < 1 || page_number > 1'000'000) {
    return send_error(res, {ErrorKind::InvalidValue, "field 'page' counts from 1"});
  }
  if (page_size < 1 || page_size > kMaxPageSize) {
    return send_error(res, {ErrorKind::InvalidValue, "field 'pageSize' must lie between 1 and 500"});
  }
  // The records take a count and an offset: page 3 with size 15 asks for 15 messages from offset
  // 30.
  auto rows = ctx.records.messages(user.id, session_id.value(), page_size, (page_number - 1) * page_size);
  if (!rows) return send_error(res, rows.error());
  send_ok(res, parse_rows(rows.value()));
}

void delete_message(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  std::string id;
  if (auto valid = path_id(req, id); !valid) return send_error(res, valid.error());
  reply_deleted(res, ctx.records.delete_message(user.id, id), "message");
}

// Own agents are the user's: the service sets the owner and never lets a user publish.
void save_agent(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto agent = parse_json_object(req.body);
  if (!agent) return send_error(res, agent.error());
  auto id = required_id(agent.value(), "id");
  if (!id) return send_error(res, id.error());
  // These fields overwrite whatever the client sent, and must be set before stored_form so that
  // the stored agent carries them. The owner is written as a decimal string, not a number.
  agent.value()["userId"] = std::to_string(user.id);
  agent.value()["builtin"] = false;
  agent.value()["status"] = "private";
  auto saved = ctx.records.save_agent(user.id, id.value(), stored_form(agent.value()));
  if (!saved) return send_error(res, saved.error());
  // Answers with the agent itself rather than true, so the client sees the values set above. The
  // move is fine here because the stored form has already been made.
  send_ok(res, std::move(agent.value()));
}

void get_agents(ServiceContext& ctx, const AuthUser& user, const httplib::Request&, httplib::Response& res) {
  auto rows = ctx.records.agents(user.id);
  if (!rows) return send_error(res, rows.error());
  send_ok(res, parse_rows(rows.value()));
}

void delete_agent(ServiceContext& ctx, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  std::string id;
  if (auto valid = path_id(req, id); !valid) return send_error(res, valid.error());
  reply_deleted(res, ctx.records.delete_agent(user.id, id), "agent");
}

}  // namespace

// Binds paths to the handlers above; signed_in wraps each one and supplies the AuthUser argument.
// Patterns ending in "(.+)" capture the id that path_id reads, so a new route using path_id needs
// such a group as its first.
void add_chat_data_routes(httplib::Server& server, ServiceContext& ctx) {
  const std::string base = std::string(kChatPrefix) + "/api/chat/data";
  server.Post(base + "/saveChatSession", signed_in(ctx, save_session));
  server.Get(base + "/getChatSessions", signed_in(ctx, get_sessions));
  server.Delete(base + "/deleteChatSession/(.+)", signed_in(ctx, delete_session));
  server.Post(base + "/saveChatMessage", signed_in(ctx, save_message));
  server.Get(base + "/getChatMessages/(.+)", signed_in(ctx, get_messages));
  // Shares its name with the GET route above but differs in method: GET takes the session id from
  // the path, POST takes it with the page from the body. The trailing slash is optional.
  server.Post(base + "/getChatMessages/?", signed_in(ctx, get_messages_by_page));
  // The front end removes one message with DELETE on the agents collection path plus the
  // message's id; agents themselves are removed through "/deleteChatAssistant/".
  server.Delete(base + "/agents/(.+)", signed_in(ctx, delete_message));
  server.Post(base + "/agents", signed_in(ctx, save_agent));
  server.Get(base + "/agents", signed_in(ctx, get_agents));
  server.Delete(base + "/deleteChatAssistant/(.+)", signed_in(ctx, delete_agent));
}

}  // namespace quorvel::services
