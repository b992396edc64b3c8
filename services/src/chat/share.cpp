// The share square: publishing a conversation, reading it, counting views, comments, saving,
// and the publisher's short right to delete. These answers are plain JSON, not the envelope
// (the share pages read `id`, `ttl`, `saved` and lists directly); a failure is {"error": text}
// with the status of the error table.
#include <ctime>
#include <memory>
#include <string>

#include "chat/context.hpp"
#include "core/json_input.hpp"
#include "core/object_signer.hpp"
#include "core/signing_key.hpp"
#include "core/text_rules.hpp"
#include "core/tokens.hpp"
#include "storage/share_store.hpp"

namespace quorvel::services {

namespace {

using Json = nlohmann::ordered_json;

// Caps on what one publish or comment may store.
constexpr std::size_t kMaxItems = 1000;
constexpr std::size_t kMaxItemBytes = 256 * 1024;
// Eight items of the full 256 KiB fill these 2 MiB exactly and still pass; one more byte is
// refused.
constexpr std::size_t kMaxItemsBytes = 2 * 1024 * 1024;
// Title and comment limits count characters, so Chinese text gets the same room as English. The
// avatar and item limits count bytes.
constexpr std::size_t kMaxTitleChars = 200;
constexpr std::size_t kMaxCommentChars = 2000;
constexpr std::size_t kMaxAvatarBytes = 2048;
// The square shows the newest conversations only.
constexpr std::int64_t kSquareSize = 1000;
// How long after publishing the publisher may still delete.
constexpr std::int64_t kDeleteWindowSeconds = 60;

constexpr const char* kDeleteKeyHeader = "X-Share-Delete-Key";
// The parentheses make the id matches[1], which path_id reads, so no route may put another group
// before it. A slash is outside the class, so an id cannot swallow a tail such as "/ttl".
constexpr const char* kId = "([A-Za-z0-9_-]{1,64})";

// State common to all handlers, built once in add_share_routes. It is initialised by position
// there, so the member order matters, and ctx is a reference that must outlive the routes.
struct Shares {
  ServiceContext& ctx;
  ShareStore store;
  // Delete keys are stored as hashes keyed with a key of their own.
  SigningKey delete_key_key;
};

void send_json(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  // Bytes that are not valid UTF-8 are replaced with U+FFFD; without the handler dump would throw.
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

void send_share_error(httplib::Response& res, const Error& error) {
  send_json(res, Json{{"error", error_text(error)}}, error_info(error.kind).status);
}

// Gives UTC time with milliseconds. For 61005 the division leaves 61 seconds and the remainder 5
// is padded to three digits, so the text ends in "00:01:01.005Z". gmtime_r fills a local tm, so
// requests on different server threads do not share a buffer.
std::string iso_time(std::int64_t millis) {
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char with_millis[40];
  std::snprintf(with_millis, sizeof with_millis, "%s.%03dZ", text, static_cast<int>(millis % 1000));
  return with_millis;
}

// A missing text becomes JSON null, so the key is still present for the page that reads it.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The short form used by the square and the saved list. It leaves out the items, which read_one
// sends, and calls the picture "avatar" where read_one says "avatarUrl".
Json summary_json(const SharedConversation& c) {
  return Json{{"id", c.id},          {"title", c.title},
              {"avatar", optional_text(c.avatar)},
              {"creator", {{"image", nullptr}}},
              {"views", c.views},    {"comments", c.comments},
              {"createdAt", iso_time(c.created_at_ms)},
              {"saves", c.saves}};
}

Json summaries_json(const std::vector<SharedConversation>& list) {
  auto out = Json::array();
  for (const auto& c : list) out.push_back(summary_json(c));
  return out;
}

Json comment_json(const ShareComment& c) {
  // Sent as text, so a JavaScript reader cannot round a large id.
  return Json{{"id", std::to_string(c.id)},
              {"position", c.position},
              {"content", c.content},
              {"createdAt", iso_time(c.created_at_ms)},
              {"user", {{"image", nullptr}, {"name", c.username}, {"username", c.username}}}};
}

// Plain text: line breaks and tabs are fine, other control characters are not.
Status check_plain_text(const std::string& text, std::string_view what, std::size_t max_chars) {
  // utf8_length gives no value for broken UTF-8, so this one call both validates the text and
  // measures it in characters.
  const auto length = utf8_length(text);
  if (!length) return Error{ErrorKind::InvalidValue, std::string(what) + " is not valid UTF-8"};
  if (*length > max_chars) {
    return Error{ErrorKind::InvalidValue, std::string(what) + " may hold at most " + std::to_string(max_chars) + " characters"};
  }
  // The loop variable must be unsigned: as signed chars, the bytes of non-ASCII characters would
  // be negative, fall below 0x20 and be refused.
  for (const unsigned char c : text) {
    if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7f) {
      return Error{ErrorKind::InvalidValue, std::string(what) + " may not hold control characters"};
    }
  }
  return done();
}

// An avatar is shown as a picture on the share view: only web addresses and our own paths.
Status check_avatar(const std::string& avatar) {
  // rfind with position 0 tests the start of the text only, and it is case-sensitive.
  const bool web = avatar.rfind("https://", 0) == 0 || avatar.rfind("http://", 0) == 0;
  // A second slash is refused because browsers read "//host/x" as an address on another host, not
  // as a path of ours. A lone "/" is refused too.
  const bool own = avatar.size() > 1 && avatar[0] == '/' && avatar[1] != '/';
  if ((!web && !own) || avatar.size() > kMaxAvatarBytes || has_control_characters(avatar)) {
    return Error{ErrorKind::InvalidValue, "field 'avatar' must be null or a web address"};
  }
  return done();
}

// Builds a conversation from the request body, filling in title, avatar and items. The id and the
// creation time stay unset; publish adds them afterwards. The first rule that fails ends the
// reading, so nothing partial is returned.
Result<SharedConversation> read_publish_body(const std::string& body) {
  auto object = parse_json_object(body);
  if (!object) return object.error();
  auto& json = object.value();
  SharedConversation c;
  auto title = required_string(json, "title");
  if (!title) return title.error();
  if (auto valid = check_plain_text(title.value(), "the title", kMaxTitleChars); !valid) return valid.error();
  c.title = std::move(title.value());
  // A missing avatar and an explicit null mean the same: c.avatar stays empty.
  if (json.contains("avatar") && !json["avatar"].is_null()) {
    if (!json["avatar"].is_string()) return Error{ErrorKind::WrongType, "field 'avatar' must be a string or null"};
    if (auto valid = check_avatar(json["avatar"].get<std::string>()); !valid) return valid.error();
    c.avatar = json["avatar"].get<std::string>();
  }
  if (!json.contains("content") || !json["content"].is_object()) {
    return Error{ErrorKind::MissingField, "field 'content' must be an object with 'items'"};
  }
  // A missing "items" yields null here, which then fails the list check. value() returns a copy,
  // and the const reference keeps that copy alive to the end of the function.
  const auto& items = json["content"].value("items", Json());
  if (!items.is_array()) return Error{ErrorKind::MissingField, "field 'content.items' must be a list"};
  if (items.empty()) return Error{ErrorKind::InvalidValue, "a shared conversation needs at least one item"};
  if (items.size() > kMaxItems) {
    return Error{ErrorKind::PayloadTooLarge, "at most " + std::to_string(kMaxItems) + " items may be shared"};
  }
  std::size_t total = 0;
  for (const auto& item : items) {
    if (!item.is_object()) return Error{ErrorKind::WrongType, "each item must be an object"};
    const auto from = item.value("from", Json());
    // The type is tested first so that only a string is compared with the two permitted senders,
    // and get<std::string>() below cannot throw.
    if (!from.is_string() || (from != "human" && from != "gpt")) {
      return Error{ErrorKind::InvalidValue, "an item's 'from' must be \"human\" or \"gpt\""};
    }
    auto value = required_string(item, "value");
    if (!value) return value.error();
    if (!utf8_length(value.value())) return Error{ErrorKind::InvalidValue, "an item's value is not valid UTF-8"};
    if (value.value().size() > kMaxItemBytes) {
      return Error{ErrorKind::PayloadTooLarge, "an item may hold at most " + std::to_string(kMaxItemBytes) + " bytes"};
    }
    // Added up as the items are read, so an oversized body stops at the item that crosses the
    // limit. Item sizes are in bytes, and each is at most kMaxItemBytes by this point, so the sum
    // cannot overflow.
    total += value.value().size();
    if (total > kMaxItemsBytes) {
      return Error{ErrorKind::PayloadTooLarge, "the items may hold at most " + std::to_string(kMaxItemsBytes) + " bytes"};
    }
    c.items.push_back({from.get<std::string>(), std::move(value.value())});
  }
  return c;
}

// matches[0] is the whole path and matches[1] the id captured by kId. The size test covers a route
// without a capture group, which gives an empty id.
std::string path_id(const httplib::Request& req) { return req.matches.size() > 1 ? req.matches[1].str() : ""; }

// The conversation named in the path, or NotFound.
Result<SharedConversation> existing(Shares& shares, const httplib::Request& req) {
  auto found = shares.store.find(path_id(req));
  if (!found) return found.error();
  if (!found.value()) return Error{ErrorKind::NotFound, "no shared conversation with this id"};
  // Moved out of the local result, so the items are not copied.
  return std::move(*found.value());
}

// Seconds left to delete for the holder of the right key, else nullopt.
Result<std::optional<std::int64_t>> delete_time_left(Shares& shares, const httplib::Request& req) {
  // An unknown id ends here as NotFound, so an empty optional further down means that the
  // conversation exists but this caller may not delete it.
  auto found = existing(shares, req);
  if (!found) return found.error();
  auto stored = shares.store.delete_key_hash(found.value().id);
  if (!stored) return stored.error();
  const auto key = req.get_header_value(kDeleteKeyHeader);
  // A missing header, a conversation without a stored hash and a wrong key all give the same empty
  // answer. The stored hash must be tested before it is dereferenced, so the order of these
  // conditions matters.
  if (key.empty() || !stored.value() || !same_hash(keyed_hash(shares.delete_key_key, key), *stored.value())) {
    return std::optional<std::int64_t>();
  }
  // Whole seconds, rounded up: the last partial second still counts as one.
  const auto left_ms = found.value().created_at_ms + kDeleteWindowSeconds * 1000 - shares.ctx.clock.now_millis();
  return left_ms > 0 ? std::optional<std::int64_t>((left_ms + 999) / 1000) : std::optional<std::int64_t>();
}

// A viewer is the signed-in user, else a hash of the address and browser: a reload or a second
// tab counts once.
std::string viewer_of(Shares& shares, const httplib::Request& req) {
  if (!req.get_header_value("X-Access-Token").empty()) {
    // A token that fails to authenticate is not an error here; the view is then counted under the
    // address and browser.
    if (auto user = authenticate(shares.ctx, req)) return "u:" + std::to_string(user.value().id);
  }
  // The prefixes "u:" and "a:" keep the two kinds of viewer apart, so a user id can never equal a
  // hash. Two people behind one address with the same browser count as one viewer.
  return "a:" + hash_secret(req.remote_addr + "\n" + req.get_header_value("User-Agent"));
}

using Handler = void (*)(Shares&, const httplib::Request&, httplib::Response&);
using SignedInHandler = void (*)(Shares&, const AuthUser&, const httplib::Request&, httplib::Response&);

// Turns a plain handler into a callback for the server. The callback owns a share of Shares, which
// therefore lives as long as any registered route.
auto route(const std::shared_ptr<Shares>& shares, Handler handler) {
  return [shares, handler](const httplib::Request& req, httplib::Response& res) { handler(*shares, req, res); };
}

// Like route, but authenticates first and hands the user on. A caller who is not signed in gets
// the sign-in error before the conversation is looked up, so handlers behind it can rely on a
// valid user.
auto signed_in(const std::shared_ptr<Shares>& shares, SignedInHandler handler) {
  return [shares, handler](const httplib::Request& req, httplib::Response& res) {
    auto user = authenticate(shares->ctx, req);
    if (!user) return send_share_error(res, user.error());
    handler(*shares, user.value(), req, res);
  };
}

// Stores a new conversation and answers with its id, the delete key and the length of the delete
// window. No sign-in is asked for: whoever holds the delete key counts as the publisher.
void publish(Shares& shares, const httplib::Request& req, httplib::Response& res) {
  auto conversation = read_publish_body(req.body);
  if (!conversation) return send_share_error(res, conversation.error());
  conversation.value().id = random_hex(8);
  // The delete window is measured from this moment, using the same clock that delete_time_left
  // reads.
  conversation.value().created_at_ms = shares.ctx.clock.now_millis();
  const auto delete_key = random_hex(32);
  // Keyed with delete_key_key, exactly as delete_time_left does it. If the two ever differ, no
  // publisher can delete.
  if (auto stored = shares.store.publish(conversation.value(), keyed_hash(shares.delete_key_key, delete_key)); !stored) {
    return send_share_error(res, stored.error());
  }
  // The delete key is given out once, here; only its hash is kept.
  send_json(res, Json{{"id", conversation.value().id}, {"deleteKey", delete_key}, {"ttl", kDeleteWindowSeconds}});
}

void list_square(Shares& shares, const httplib::Request&, httplib::Response& res) {
  auto list = shares.store.newest(kSquareSize);
  if (!list) return send_share_error(res, list.error());
  send_json(res, summaries_json(list.value()));
}

// Sends the full conversation with all its items. Reading does not count as a view; the page
// reports that separately through count_view.
void read_one(Shares& shares, const httplib::Request& req, httplib::Response& res) {
  auto found = existing(shares, req);
  if (!found) return send_share_error(res, found.error());
  const auto& c = found.value();
  auto items = Json::array();
  for (const auto& item : c.items) items.push_back({{"from", item.from}, {"value", item.value}});
  send_json(res, Json{{"id", c.id},
                      {"content", {{"title", c.title}, {"avatarUrl", optional_text(c.avatar)}, {"items", items}}},
                      {"views", c.views},
                      {"saves", c.saves},
                      {"comments", c.comments},
                      {"createdAt", iso_time(c.created_at_ms)}});
}

void count_view(Shares& shares, const httplib::Request& req, httplib::Response& res) {
  auto found = existing(shares, req);
  if (!found) return send_share_error(res, found.error());
  // The store receives the viewer's key along with the id, so counting a repeated visit once rests
  // on viewer_of giving the same text each time.
  auto views = shares.store.count_view(found.value().id, viewer_of(shares, req));
  if (!views) return send_share_error(res, views.error());
  send_json(res, Json{{"views", views.value()}});
}

void read_comments(Shares& shares, const httplib::Request& req, httplib::Response& res) {
  auto found = existing(shares, req);
  if (!found) return send_share_error(res, found.error());
  auto list = shares.store.comments(found.value().id);
  if (!list) return send_share_error(res, list.error());
  auto out = Json::array();
  for (const auto& c : list.value()) out.push_back(comment_json(c));
  send_json(res, out);
}

// Adds a signed-in user's comment to one item of a conversation. The conversation is loaded before
// the body is checked because the highest valid position is its number of items. The answer has
// the same form as an entry of read_comments, so a page can append it directly.
void write_comment(Shares& shares, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto found = existing(shares, req);
  if (!found) return send_share_error(res, found.error());
  auto body = parse_json_object(req.body);
  if (!body) return send_share_error(res, body.error());
  auto position = optional_integer(body.value(), "position");
  if (!position) return send_share_error(res, position.error());
  const auto items = static_cast<long long>(found.value().items.size());
  // Positions count from 1: with three items, 1 to 3 pass while 0 and 4 are refused. A missing
  // position gets the same message, and the test for it must come first because the others
  // dereference the value.
  if (!position.value() || *position.value() < 1 || *position.value() > items) {
    return send_share_error(res, {ErrorKind::InvalidValue, "field 'position' must name an item, 1 to " + std::to_string(items)});
  }
  auto content = required_string(body.value(), "content");
  if (!content) return send_share_error(res, content.error());
  // A comment of nothing but spaces, tabs and line breaks counts as empty. Other comments are
  // stored as sent, with blanks at the ends kept.
  if (content.value().find_first_not_of(" \t\r\n") == std::string::npos) {
    return send_share_error(res, {ErrorKind::InvalidValue, "a comment may not be empty"});
  }
  if (auto valid = check_plain_text(content.value(), "a comment", kMaxCommentChars); !valid) {
    return send_share_error(res, valid.error());
  }
  auto added = shares.store.add_comment(found.value().id, user.id, *position.value(), content.value(),
                                        shares.ctx.clock.now_millis());
  if (!added) return send_share_error(res, added.error());
  send_json(res, comment_json(added.value()));
}

// ttl > 0: seconds left for the publisher to delete; -1: the conversation exists and this
// caller cannot (or can no longer) delete it.
void time_to_delete(Shares& shares, const httplib::Request& req, httplib::Response& res) {
  auto left = delete_time_left(shares, req);
  if (!left) return send_share_error(res, left.error());
  send_json(res, Json{{"ttl", left.value().value_or(-1)}});
}

// Asks delete_time_left again instead of relying on an earlier ttl answer, so the window is
// enforced at the moment of deletion. A wrong key and a late request both end as Forbidden, while
// an unknown id stays NotFound.
void delete_conversation(Shares& shares, const httplib::Request& req, httplib::Response& res) {
  auto left = delete_time_left(shares, req);
  if (!left) return send_share_error(res, left.error());
  if (!left.value()) {
    return send_share_error(res, {ErrorKind::Forbidden, "only the publisher may delete, within " +
                                                             std::to_string(kDeleteWindowSeconds) + " seconds of sharing"});
  }
  auto removed = shares.store.remove(path_id(req));
  if (!removed) return send_share_error(res, removed.error());
  send_json(res, Json{{"deleted", removed.value()}});
}

void saved_state(Shares& shares, const AuthUser& user, const httplib::Request& req, httplib::Response& res) {
  auto found = existing(shares, req);
  if (!found) return send_share_error(res, found.error());
  auto saved = shares.store.is_saved(found.value().id, user.id);
  if (!saved) return send_share_error(res, saved.error());
  send_json(res, Json{{"saved", saved.value()}});
}

// Common body of save and unsave. The conversation must exist in both cases, so unsaving one that
// has been deleted answers NotFound. The reply repeats the requested state once the store has
// accepted it.
void change_saved(Shares& shares, const AuthUser& user, const httplib::Request& req, httplib::Response& res,
                  bool saved) {
  auto found = existing(shares, req);
  if (!found) return send_share_error(res, found.error());
  if (auto changed = shares.store.set_saved(found.value().id, user.id, saved, shares.ctx.clock.now_millis()); !changed) {
    return send_share_error(res, changed.error());
  }
  send_json(res, Json{{"saved", saved}});
}

// SignedInHandler has no room for the extra flag, so these two wrappers fix it and give signed_in
// a matching function pointer.
void save(Shares& s, const AuthUser& u, const httplib::Request& req, httplib::Response& res) { change_saved(s, u, req, res, true); }
void unsave(Shares& s, const AuthUser& u, const httplib::Request& req, httplib::Response& res) { change_saved(s, u, req, res, false); }

// Needs no conversation id; the list depends on the signed-in user alone and uses the same short
// form as the square.
void saved_list(Shares& shares, const AuthUser& user, const httplib::Request&, httplib::Response& res) {
  auto list = shares.store.saved_by(user.id);
  if (!list) return send_share_error(res, list.error());
  send_json(res, summaries_json(list.value()));
}

}  // namespace

// Builds the common state once and registers every share route with it. Routes under "/public" use
// route and ask for no sign-in, although count_view still looks at a token. Those under
// "/api/share" go through signed_in.
void add_share_routes(httplib::Server& server, ServiceContext& ctx) {
  // The delete-key hashes depend on this derived key, so a different signing secret would make
  // stored hashes stop matching.
  auto shares = std::make_shared<Shares>(Shares{ctx, ShareStore(ctx.db), ctx.signer.key_for(KeyPurpose::ShareDeleteKey)});
  const std::string p = std::string(kChatPrefix) + "/public/share/conversations";
  const std::string a = std::string(kChatPrefix) + "/api/share/conversations";
  // Ends in a slash, unlike the two prefixes above, so kId is appended to it directly.
  const std::string own = std::string(kChatPrefix) + "/api/conversations/";
  server.Post(p, route(shares, publish));
  server.Get(p, route(shares, list_square));
  server.Get(p + "/" + kId, route(shares, read_one));
  server.Post(p + "/" + kId + "/view", route(shares, count_view));
  server.Get(p + "/" + kId + "/comments", route(shares, read_comments));
  server.Get(p + "/" + kId + "/ttl", route(shares, time_to_delete));
  // "save" stands here where other routes have an id. This path has one segment fewer than the
  // "/save" route with an id, so the two patterns cannot match the same request.
  server.Get(a + "/save", signed_in(shares, saved_list));
  server.Post(a + "/" + kId + "/comments", signed_in(shares, write_comment));
  server.Get(a + "/" + kId + "/save", signed_in(shares, saved_state));
  server.Post(a + "/" + kId + "/save", signed_in(shares, save));
  server.Delete(a + "/" + kId + "/save", signed_in(shares, unsave));
  // The delete control's own pair, answered here rather than by the page's origin.
  server.Get(own + kId + "/ttl", route(shares, time_to_delete));
  // Uses route, not signed_in: the right to delete comes from the key in the X-Share-Delete-Key
  // header, so a publisher without an account can use it.
  server.Delete(own + kId + "/delete", route(shares, delete_conversation));
}

}  // namespace quorvel::services
