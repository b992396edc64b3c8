/*
 * Builds the Settings of the services from environment variables and lists them again as text.
 * settings_from reads the variables through the Environment function it is given, by way of small
 * helpers that treat an unset and an empty variable alike and fall back to a default. The first
 * bad value found ends the reading with an Error that names its variable, so a caller gets either
 * complete settings or none. Defaults come from the member initialisers of Settings, from the
 * user's home folder or from the place of the executable.
 */
#include "core/settings.hpp"

#include "core/caller_guard.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#ifndef QUORVEL_SOURCE_DIR
#define QUORVEL_SOURCE_DIR ""
#endif

namespace quorvel::services {

namespace {

namespace fs = std::filesystem;

Error bad(const std::string& name, const std::string& why) {
  return {ErrorKind::InvalidValue, name + " " + why};
}

// The limits are inclusive and apply to text from the environment only; the fallback is returned
// unchecked, so a default has to lie within them by itself.
Result<long long> integer_setting(const Environment& env, const std::string& name, long long fallback,
                                  long long min, long long max) {
  const auto text = env(name);
  if (!text || text->empty()) return fallback;
  long long value = 0;
  const auto* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  // from_chars takes a leading minus but no plus sign or blanks. The pointer test refuses trailing
  // text such as "25ms", and a number too large for long long arrives here through the error code.
  if (ec != std::errc{} || ptr != end) return bad(name, "must be a whole number");
  if (value < min || value > max) {
    return bad(name, "must lie between " + std::to_string(min) + " and " + std::to_string(max));
  }
  return value;
}

// An empty variable counts as unset, so setting one to nothing cannot clear a default that has
// text.
std::string text_setting(const Environment& env, const std::string& name, std::string fallback) {
  const auto text = env(name);
  return text && !text->empty() ? *text : std::move(fallback);
}

// Blanks around each piece are cut and empty pieces dropped: " a, ,b," gives "a" and "b". An empty
// text gives an empty list.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) {
    const auto first = part.find_first_not_of(" \t");
    const auto last = part.find_last_not_of(" \t");
    // A piece of blanks alone has no first character to keep, and the position from the search
    // would be no valid start for substr.
    if (first != std::string::npos) parts.push_back(part.substr(first, last - first + 1));
  }
  return parts;
}

// Tries XDG_DATA_HOME, then the usual place below HOME, and with neither set a path relative to
// the working directory.
std::string default_data_dir(const Environment& env) {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) return *xdg + "/com.mirvane.assistant/services";
  const auto home = env("HOME");
  return (home && !home->empty() ? *home : std::string(".")) + "/.local/share/com.mirvane.assistant/services";
}

// The repository the executable was built from; the build places it at build/services/.
std::string repository_dir() {
  // The built-in path counts only while it still exists on this machine; an installed program may
  // run where the source tree is absent.
  if (std::string built_in = QUORVEL_SOURCE_DIR; !built_in.empty() && fs::exists(built_in)) return built_in;
  std::error_code ec;
  const auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  // Drops the file name and two folders: /repo/build/services/x gives /repo, and an installed
  // /usr/lib/quorvel/quorvel-services gives /usr. settings_from relies on both results when it
  // looks for the seeds.
  return exe.parent_path().parent_path().parent_path().string();
}

Result<std::map<std::string, std::string>> model_map(const Environment& env) {
  std::map<std::string, std::string> models;
  for (const auto& pair : split(text_setting(env, "QUORVEL_UPSTREAM_MODELS", ""), ',')) {
    const auto eq = pair.find('=');
    // Refuses a pair with no equals sign, with nothing before it or with nothing after it.
    if (eq == std::string::npos || eq == 0 || eq + 1 == pair.size()) {
      return bad("QUORVEL_UPSTREAM_MODELS", "must be a list of name=upstream-name pairs separated by commas");
    }
    // The split is at the first equals sign, so "a=b=c" maps "a" to "b=c". When a name comes
    // twice, the later pair wins.
    models[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  return models;
}

}  // namespace

// The value is copied into a string, so the result does not depend on the buffer that getenv
// points into.
Environment process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
  };
}

// Fields are filled in order on a local copy that is returned only at the end. Several defaults
// build on earlier steps, so repo and seeds must be worked out before the folders that use them.
Result<Settings> settings_from(const Environment& env) {
  Settings s;
  s.host = text_setting(env, "QUORVEL_SERVICES_HOST", s.host);
  struct PortSetting {
    const char* name;
    int* target;
  };
  // Each entry pairs a variable with the field it fills. The field still holds its default when it
  // is passed as the fallback, so a port that is not set keeps its number.
  for (const auto& [name, target] : {PortSetting{"QUORVEL_CHAT_PORT", &s.chat_port},
                                     PortSetting{"QUORVEL_OBJECT_STORE_PORT", &s.object_store_port},
                                     PortSetting{"QUORVEL_UI_PORT", &s.ui_port},
                                     PortSetting{"QUORVEL_PREDICTION_PORT", &s.prediction_port},
                                     PortSetting{"QUORVEL_INPAINT_PORT", &s.inpaint_port}}) {
    // The upper limit is the largest TCP port, which also makes the cast to int lossless. Port 0
    // is accepted.
    auto port = integer_setting(env, name, *target, 0, 65535);
    if (!port) return port.error();
    *target = static_cast<int>(port.value());
  }
  const auto repo = repository_dir();
  s.data_dir = text_setting(env, "QUORVEL_DATA_DIR", default_data_dir(env));
  s.ui_dir = text_setting(env, "QUORVEL_UI_DIR", repo + "/out");
  // Run in place, the seeds are the repository's; installed, they sit under the prefix's share
  // folder (/usr/lib/quorvel/quorvel-services -> /usr/share/quorvel/seed).
  const auto seeds = fs::exists(repo + "/services/seed") ? repo + "/services/seed" : repo + "/share/quorvel/seed";
  // The seeds folder found above is the base for the object store, the knowledge documents and the
  // gallery file, yet each of the three can be moved by a variable of its own.
  s.seed_dir = text_setting(env, "QUORVEL_SEED_DIR", seeds + "/object-store");
  s.public_url = text_setting(env, "QUORVEL_PUBLIC_URL", "");
  while (!s.public_url.empty() && s.public_url.back() == '/') s.public_url.pop_back();
  s.upstream_url = text_setting(env, "QUORVEL_UPSTREAM_URL", "");
  while (!s.upstream_url.empty() && s.upstream_url.back() == '/') s.upstream_url.pop_back();
  if (!s.upstream_url.empty() && s.upstream_url.rfind("http://", 0) != 0 && s.upstream_url.rfind("https://", 0) != 0) {
    return bad("QUORVEL_UPSTREAM_URL", "must start with http:// or https://");
  }
  s.upstream_key = text_setting(env, "QUORVEL_UPSTREAM_KEY", "");
  s.sd_webui_url = text_setting(env, "QUORVEL_SD_WEBUI_URL", "");
  while (!s.sd_webui_url.empty() && s.sd_webui_url.back() == '/') s.sd_webui_url.pop_back();
  if (!s.sd_webui_url.empty() && s.sd_webui_url.rfind("http://", 0) != 0 && s.sd_webui_url.rfind("https://", 0) != 0) {
    return bad("QUORVEL_SD_WEBUI_URL", "must start with http:// or https://");
  }
  auto models = model_map(env);
  if (!models) return models.error();
  s.upstream_models = std::move(models.value());
  s.site_url = text_setting(env, "QUORVEL_SITE_URL", "");
  s.extra_cors_origins = split(text_setting(env, "QUORVEL_CORS_ORIGINS", ""), ',');
  s.allowed_hosts = split(text_setting(env, "QUORVEL_ALLOWED_HOSTS", ""), ',');
  // An empty site address is allowed; the check is for text from which origin_of can take no
  // origin.
  if (!s.site_url.empty() && origin_of(s.site_url).empty()) return bad("QUORVEL_SITE_URL", "must be a web address");
  // One bad entry refuses the whole list instead of being skipped, so a typing error shows at
  // start.
  for (const auto& origin : s.extra_cors_origins) {
    if (origin_of(origin).empty()) return bad("QUORVEL_CORS_ORIGINS", "must be origins like http://localhost:3003");
  }
  for (const auto& host : s.allowed_hosts) {
    if (!parse_host(host)) return bad("QUORVEL_ALLOWED_HOSTS", "must be host names, each with an optional :port");
  }
  // Empty stands for the embedded catalog, as describe also prints it.
  s.catalog_file = text_setting(env, "QUORVEL_CATALOG_FILE", "");
  s.knowledge_seed_dir = text_setting(env, "QUORVEL_KNOWLEDGE_SEED_DIR", seeds + "/knowledge");
  s.admin_users = split(text_setting(env, "QUORVEL_ADMIN_USERS", ""), ',');
  s.gallery_file = text_setting(env, "QUORVEL_GALLERY_FILE", seeds + "/gallery.json");
  s.inpaint_upstream_url = text_setting(env, "QUORVEL_INPAINT_UPSTREAM_URL", "");
  while (!s.inpaint_upstream_url.empty() && s.inpaint_upstream_url.back() == '/') s.inpaint_upstream_url.pop_back();
  if (!s.inpaint_upstream_url.empty() && s.inpaint_upstream_url.rfind("http://", 0) != 0 &&
      s.inpaint_upstream_url.rfind("https://", 0) != 0) {
    return bad("QUORVEL_INPAINT_UPSTREAM_URL", "must start with http:// or https://");
  }

  // From here to the loop below the results are only collected. Each fallback is the default's
  // count in the unit that the variable's name gives, so 25 ms goes in as 25 and must come back
  // out in the same unit.
  auto pace = integer_setting(env, "QUORVEL_OFFLINE_PACE_MS", s.offline_pace.count(), 0, 10'000);
  // The default of 24 * 30 is 720 hours, and the limit of 24 * 3650 is 87600 hours, about ten
  // years.
  auto token_hours = integer_setting(env, "QUORVEL_TOKEN_TTL_HOURS", s.token_lifetime.count(), 1, 24 * 3650);
  // The longest life is seven days, 604800 seconds.
  auto url_seconds = integer_setting(env, "QUORVEL_SIGNED_URL_TTL_SECONDS", s.signed_url_lifetime.count(), 1, 7 * 86400);
  auto body = integer_setting(env, "QUORVEL_MAX_BODY_BYTES", static_cast<long long>(s.max_body_bytes), 1024, 1LL << 30);
  // The limit is 4 GiB, one more than 32 bits can hold, hence the long long literal.
  auto object = integer_setting(env, "QUORVEL_MAX_OBJECT_BYTES", static_cast<long long>(s.max_object_bytes), 1024, 1LL << 32);
  auto sd_timeout = integer_setting(env, "QUORVEL_SD_WEBUI_TIMEOUT_SECONDS", s.sd_webui_timeout.count(), 1, 3600);
  auto extract = integer_setting(env, "QUORVEL_EXTRACT_TIMEOUT_SECONDS", s.extract_timeout.count(), 1, 3600);
  auto threads = integer_setting(env, "QUORVEL_THREADS", static_cast<long long>(s.threads), 4, 4096);
  auto operations = integer_setting(env, "QUORVEL_PASSWORD_OPS", static_cast<long long>(s.password_operations), 1, 20);
  // Counted in KiB: the range runs from 8 KiB to 4194304 KiB, which is 4 GiB.
  auto memory = integer_setting(env, "QUORVEL_PASSWORD_MEMORY_KIB", static_cast<long long>(s.password_memory_kib), 8,
                                4 * 1024 * 1024);
  auto inpaint_pixels = integer_setting(env, "QUORVEL_INPAINT_MAX_PIXELS", static_cast<long long>(s.inpaint_max_pixels),
                                       64, 1LL << 28);
  auto inpaint_timeout = integer_setting(env, "QUORVEL_INPAINT_UPSTREAM_TIMEOUT_SECONDS", s.inpaint_upstream_timeout.count(),
                                         1, 3600);
  // Every result collected above has to be in this list, because value() throws on a Result that
  // holds an Error. The order of the list decides which error is returned when several values are
  // bad.
  for (const auto* r : {&pace, &token_hours, &url_seconds, &body, &object, &sd_timeout, &extract, &threads, &operations, &memory,
                        &inpaint_pixels, &inpaint_timeout}) {
    if (!*r) return r->error();
  }
  // The checks have passed, so value() is sure to find a number, and the lower limits rule out
  // negatives before the casts to unsigned types.
  s.offline_pace = std::chrono::milliseconds(pace.value());
  s.token_lifetime = std::chrono::hours(token_hours.value());
  s.signed_url_lifetime = std::chrono::seconds(url_seconds.value());
  s.max_body_bytes = static_cast<std::size_t>(body.value());
  s.max_object_bytes = static_cast<std::size_t>(object.value());
  s.sd_webui_timeout = std::chrono::seconds(sd_timeout.value());
  s.threads = static_cast<std::size_t>(threads.value());
  s.extract_timeout = std::chrono::seconds(extract.value());
  s.password_operations = static_cast<unsigned long long>(operations.value());
  s.password_memory_kib = static_cast<std::size_t>(memory.value());
  s.inpaint_max_pixels = static_cast<std::size_t>(inpaint_pixels.value());
  s.inpaint_upstream_timeout = std::chrono::seconds(inpaint_timeout.value());
  // Only the exact texts "1" and "0" are accepted. Something like "true" is an error, so a
  // mistyped value neither turns the switches on nor is quietly ignored.
  if (const auto switches = text_setting(env, "QUORVEL_TEST_SWITCHES", "0"); switches == "1") {
    s.test_switches = true;
  } else if (switches != "0") {
    return bad("QUORVEL_TEST_SWITCHES", "must be 1 (started for tests) or 0");
  }
  // The speech settings are read from the same environment, and an error there refuses the whole
  // settings too.
  auto speech = speech_settings_from(env);
  if (!speech) return speech.error();
  s.speech = std::move(speech.value());
  return s;
}

// Lists are joined with commas, in the form that settings_from reads. An empty optional value is
// shown as a note in brackets on what happens instead.
std::vector<std::string> describe(const Settings& s) {
  std::string models;
  // The comma goes before each pair but the first, so a to x and b to y give "a=x,b=y". The map
  // keeps its names sorted, so the order may differ from the variable's.
  for (const auto& [from, to] : s.upstream_models) models += (models.empty() ? "" : ",") + from + "=" + to;
  std::string origins;
  for (const auto& origin : s.extra_cors_origins) origins += (origins.empty() ? "" : ",") + origin;
  std::string hosts;
  for (const auto& host : s.allowed_hosts) hosts += (hosts.empty() ? "" : ",") + host;
  std::string admins;
  for (const auto& name : s.admin_users) admins += (admins.empty() ? "" : ",") + name;
  return {
      "QUORVEL_SERVICES_HOST = " + s.host,
      "QUORVEL_CHAT_PORT = " + std::to_string(s.chat_port),
      "QUORVEL_OBJECT_STORE_PORT = " + std::to_string(s.object_store_port),
      "QUORVEL_UI_PORT = " + std::to_string(s.ui_port),
      "QUORVEL_PREDICTION_PORT = " + std::to_string(s.prediction_port),
      "QUORVEL_INPAINT_PORT = " + std::to_string(s.inpaint_port),
      "QUORVEL_DATA_DIR = " + s.data_dir,
      "QUORVEL_UI_DIR = " + s.ui_dir,
      "QUORVEL_SEED_DIR = " + s.seed_dir,
      "QUORVEL_PUBLIC_URL = " + (s.public_url.empty() ? std::string("(the object store's own address)") : s.public_url),
      "QUORVEL_UPSTREAM_URL = " + (s.upstream_url.empty() ? std::string("(none: offline responder)") : s.upstream_url),
      "QUORVEL_UPSTREAM_KEY = " + std::string(s.upstream_key.empty() ? "(not set)" : "(set)"),
      "QUORVEL_SD_WEBUI_URL = " + (s.sd_webui_url.empty() ? std::string("(none: offline painter)") : s.sd_webui_url),
      "QUORVEL_SD_WEBUI_TIMEOUT_SECONDS = " + std::to_string(s.sd_webui_timeout.count()),
      "QUORVEL_UPSTREAM_MODELS = " + (models.empty() ? std::string("(names passed through)") : models),
      "QUORVEL_SITE_URL = " + (s.site_url.empty() ? std::string("(the UI server)") : s.site_url),
      "QUORVEL_CORS_ORIGINS = " + (origins.empty() ? std::string("(none beyond the built-in ones)") : origins),
      "QUORVEL_ALLOWED_HOSTS = " + (hosts.empty() ? std::string("(127.0.0.1, localhost and [::1] only)") : hosts),
      "QUORVEL_CATALOG_FILE = " + (s.catalog_file.empty() ? std::string("(embedded catalog)") : s.catalog_file),
      "QUORVEL_OFFLINE_PACE_MS = " + std::to_string(s.offline_pace.count()),
      "QUORVEL_TOKEN_TTL_HOURS = " + std::to_string(s.token_lifetime.count()),
      "QUORVEL_SIGNED_URL_TTL_SECONDS = " + std::to_string(s.signed_url_lifetime.count()),
      "QUORVEL_MAX_BODY_BYTES = " + std::to_string(s.max_body_bytes),
      "QUORVEL_MAX_OBJECT_BYTES = " + std::to_string(s.max_object_bytes),
      "QUORVEL_KNOWLEDGE_SEED_DIR = " + s.knowledge_seed_dir,
      "QUORVEL_ADMIN_USERS = " + (admins.empty() ? std::string("(none)") : admins),
      "QUORVEL_EXTRACT_TIMEOUT_SECONDS = " + std::to_string(s.extract_timeout.count()),
      "QUORVEL_THREADS = " + std::to_string(s.threads),
      "QUORVEL_PASSWORD_OPS = " + std::to_string(s.password_operations),
      "QUORVEL_PASSWORD_MEMORY_KIB = " + std::to_string(s.password_memory_kib),
      "QUORVEL_GALLERY_FILE = " + s.gallery_file,
      "QUORVEL_INPAINT_MAX_PIXELS = " + std::to_string(s.inpaint_max_pixels),
      "QUORVEL_INPAINT_UPSTREAM_URL = " +
          (s.inpaint_upstream_url.empty() ? std::string("(none: only the offline cv2 model)") : s.inpaint_upstream_url),
      "QUORVEL_INPAINT_UPSTREAM_TIMEOUT_SECONDS = " + std::to_string(s.inpaint_upstream_timeout.count()),
      "QUORVEL_TEST_SWITCHES = " + std::string(s.test_switches ? "1 (started for tests)" : "0"),
  };
}

}  // namespace quorvel::services
