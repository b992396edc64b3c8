// What every path module of the chat service gets: settings, storage, the clock and the
// shutdown flag. A new path family is one more `add_*_routes` function taking this.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "chat/prefix.hpp"
#include "core/clock.hpp"
#include "core/result.hpp"
#include "core/settings.hpp"
#include "storage/record_store.hpp"
#include "storage/user_store.hpp"

namespace quorvel::services {

class ObjectSigner;
class Catalog;
class SpeechTokens;

struct ServiceContext {
  const Settings& settings;
  UserStore& users;
  RecordStore& records;
  Database& db;
  const ObjectSigner& signer;
  const Catalog& catalog;
  Clock clock;
  // Set when the process is shutting down; long-running answers end early.
  const std::atomic<bool>& stopping;
  // The object store's origin as clients reach it, for pre-signed URLs.
  std::function<std::string()> object_store_origin;
};

struct AuthUser {
  std::int64_t id = 0;
  std::string username;
  std::string token_id;
};

// The signed-in user of a request, from its "X-Access-Token" header.
Result<AuthUser> authenticate(ServiceContext& ctx, const httplib::Request& req);

void add_account_routes(httplib::Server& server, ServiceContext& ctx);
void add_chat_data_routes(httplib::Server& server, ServiceContext& ctx);
void add_public_agent_routes(httplib::Server& server, ServiceContext& ctx);
void add_completion_routes(httplib::Server& server, ServiceContext& ctx);
void add_upload_signature_routes(httplib::Server& server, ServiceContext& ctx);
// The share square and shared conversations (publish, read, views, comments, saves, delete).
void add_share_routes(httplib::Server& server, ServiceContext& ctx);
void add_document_routes(httplib::Server& server, ServiceContext& ctx);
void add_agent_admin_routes(httplib::Server& server, ServiceContext& ctx);
void add_speech_token_routes(httplib::Server& server, ServiceContext& ctx, const SpeechTokens& tokens);

}  // namespace quorvel::services
