// Settings of the local services, read once from the environment at start. Every one has a
// default so the program starts with no arguments; `describe` lists them for the start-up
// banner without the upstream key.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/speech_settings.hpp"

namespace quorvel::services {

struct Settings {
  std::string host = "127.0.0.1";
  int chat_port = 8170;
  int object_store_port = 8171;
  int ui_port = 8172;
  int prediction_port = 9090;
  int inpaint_port = 8173;
  std::string data_dir;
  std::string ui_dir;
  std::string seed_dir;
  // Origin of the object store as the front end reaches it, for pre-signed URLs; empty means
  // "http://" + host + ":" + the object store's actual port.
  std::string public_url;
  std::string upstream_url;
  std::string upstream_key;
  // Model names of the front end mapped to the upstream's; "*" maps every other name.
  std::map<std::string, std::string> upstream_models;
  // Origins whose pages may call the services besides the host's and the UI server's own:
  // the configured site (QUORVEL_SITE_URL) and QUORVEL_CORS_ORIGINS (e.g. a development server).
  std::string site_url;
  std::vector<std::string> extra_cors_origins;
  // Host names the listeners are reached by besides 127.0.0.1, localhost and [::1] ("name" on
  // every port, "name:port" on one).
  std::vector<std::string> allowed_hosts;
  // Delay between two pieces of an offline reply.
  std::chrono::milliseconds offline_pace{25};
  std::chrono::hours token_lifetime{24 * 30};
  std::chrono::seconds signed_url_lifetime{15 * 60};
  std::size_t max_body_bytes = 16u << 20;  // pictures travel as Base64 in painting requests
  std::size_t max_object_bytes = 64u << 20;
  // Connections served at once per listener; each streaming reply holds one.
  std::size_t threads = 512;
  // Argon2id cost of new password hashes; libsodium's "interactive" level by default.
  unsigned long long password_operations = 2;
  std::size_t password_memory_kib = 64 * 1024;
  // An image server with the Stable Diffusion web UI API for the painting proxy; empty means
  // the built-in offline painter answers.
  std::string sd_webui_url;
  std::chrono::seconds sd_webui_timeout{300};
  // Optional file holding the published-agent catalog; the embedded snapshot otherwise.
  std::string catalog_file;
  // Documents of the built-in knowledge bases, indexed at start.
  std::string knowledge_seed_dir;
  // Accounts (user names) that may call the administration paths.
  std::vector<std::string> admin_users;
  // Longest time a document's text extraction may take before it is given up.
  std::chrono::seconds extract_timeout{60};
  // Records of the editor's picture gallery, whose pictures lie in the seed folder; empty
  // means a gallery without pictures.
  std::string gallery_file;
  // Largest picture (width × height) the inpainting service decodes or produces.
  std::size_t inpaint_max_pixels = 4096u * 4096u;
  // A real inpainting server for the models and plugins not run here; empty means none.
  std::string inpaint_upstream_url;
  std::chrono::seconds inpaint_upstream_timeout{120};
  SpeechSettings speech;
  // The completion paths' test switches (header "X-Quorvel-Test-Mode", models "quorvel-test-…")
  // work only when the services are started for tests; the product never sets this, so no web
  // page can make a reply stall or break.
  bool test_switches = false;
};

using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment.
Environment process_environment();

// Settings from the given environment; an Error names the variable with a bad value.
Result<Settings> settings_from(const Environment& env);

// "name = value" lines for the start-up banner; the upstream key shows only as set or not.
std::vector<std::string> describe(const Settings& settings);

}  // namespace quorvel::services
