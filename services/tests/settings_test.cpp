// Settings from the environment: defaults, overrides, and bad values named by variable.
#include <gtest/gtest.h>

#include <map>

#include "core/settings.hpp"

namespace quorvel::services {
namespace {

// Runs settings_from on made-up environments without touching the real one. env_of turns a map
// into the lookup function that settings_from takes; the lambda keeps its own copy of the map, so
// it outlives the temporary it was built from, and a name not in the map reads as unset, which
// differs from set to empty. The tests then check defaults, overrides, refusals by variable name
// and the printable description.
Environment env_of(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

TEST(SettingsTest, defaults_listen_on_loopback_at_the_documented_ports) {
  const auto settings = settings_from(env_of({{"HOME", "/home/q"}}));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings.value().host, "127.0.0.1");
  EXPECT_EQ(settings.value().chat_port, 8170);
  EXPECT_EQ(settings.value().object_store_port, 8171);
  EXPECT_EQ(settings.value().ui_port, 8172);
  EXPECT_EQ(settings.value().prediction_port, 9090);
  EXPECT_TRUE(settings.value().sd_webui_url.empty());
  // With XDG_DATA_HOME unset, the data directory is built from HOME.
  EXPECT_EQ(settings.value().data_dir, "/home/q/.local/share/com.mirvane.assistant/services");
  EXPECT_TRUE(settings.value().upstream_url.empty());
  EXPECT_FALSE(settings.value().test_switches);
}

TEST(SettingsTest, environment_overrides_every_default) {
  // HOME is left out, so XDG_DATA_HOME alone has to supply the data directory.
  const auto settings = settings_from(env_of({{"XDG_DATA_HOME", "/xdg"},
                                              {"QUORVEL_CHAT_PORT", "0"},
                                              {"QUORVEL_UPSTREAM_URL", "http://127.0.0.1:11434/v1/"},
                                              {"QUORVEL_UPSTREAM_MODELS", "qwen-turbo=llama3, *=phi3"},
                                              {"QUORVEL_CORS_ORIGINS", "http://a.test, http://b.test"},
                                              {"QUORVEL_PUBLIC_URL", "https://objects.test/"},
                                              {"QUORVEL_PREDICTION_PORT", "0"},
                                              {"QUORVEL_SD_WEBUI_URL", "http://127.0.0.1:7860/"},
                                              {"QUORVEL_SD_WEBUI_TIMEOUT_SECONDS", "30"},
                                              {"QUORVEL_TEST_SWITCHES", "1"}}));
  ASSERT_TRUE(settings);
  const auto& s = settings.value();
  EXPECT_EQ(s.data_dir, "/xdg/com.mirvane.assistant/services");
  // Port 0 is a value in its own right, not a missing one, and must not fall back to 8170.
  EXPECT_EQ(s.chat_port, 0);
  // The trailing slash is removed, as it is from public_url and sd_webui_url below.
  EXPECT_EQ(s.upstream_url, "http://127.0.0.1:11434/v1");
  // The space after the comma must not become part of the next key, so "*" is found as such.
  EXPECT_EQ(s.upstream_models, (std::map<std::string, std::string>{{"qwen-turbo", "llama3"}, {"*", "phi3"}}));
  EXPECT_EQ(s.extra_cors_origins, (std::vector<std::string>{"http://a.test", "http://b.test"}));
  EXPECT_EQ(s.public_url, "https://objects.test");
  EXPECT_EQ(s.prediction_port, 0);
  EXPECT_EQ(s.sd_webui_url, "http://127.0.0.1:7860");
  EXPECT_EQ(s.sd_webui_timeout, std::chrono::seconds(30));
  EXPECT_TRUE(s.test_switches);
}

TEST(SettingsTest, bad_values_are_refused_naming_the_variable) {
  // Some values sit just outside their range: 65536 is one above the highest port, and a timeout
  // of 0 is refused although port 0 is accepted. "10ms" starts with digits, so the whole text has
  // to be parsed.
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"QUORVEL_CHAT_PORT", "eighty"},        {"QUORVEL_UI_PORT", "70000"},
      {"QUORVEL_OBJECT_STORE_PORT", "-1"},    {"QUORVEL_UPSTREAM_URL", "ftp://models.test"},
      {"QUORVEL_UPSTREAM_MODELS", "qwen-turbo"}, {"QUORVEL_THREADS", "1"},
      {"QUORVEL_OFFLINE_PACE_MS", "10ms"},    {"QUORVEL_SD_WEBUI_URL", "127.0.0.1:7860"},
      {"QUORVEL_SD_WEBUI_TIMEOUT_SECONDS", "0"}, {"QUORVEL_PREDICTION_PORT", "65536"},
      {"QUORVEL_TEST_SWITCHES", "yes"},
      {"QUORVEL_CORS_ORIGINS", "localhost:3003"}, {"QUORVEL_SITE_URL", "quorvel.example"},
      {"QUORVEL_ALLOWED_HOSTS", "quorvel.lan:port"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the one variable is set, so no other setting can be the one refused.
    const auto settings = settings_from(env_of({{c.name, c.value}}));
    ASSERT_FALSE(settings);
    EXPECT_NE(settings.error().detail.find(c.name), std::string::npos);
  }
}

TEST(SettingsTest, the_description_never_shows_the_upstream_key) {
  const auto settings = settings_from(env_of({{"QUORVEL_UPSTREAM_KEY", "sk-very-secret"}}));
  ASSERT_TRUE(settings);
  // Without this flag, a description that left the key out altogether would satisfy the loop.
  bool mentions_key = false;
  for (const auto& line : describe(settings.value())) {
    EXPECT_EQ(line.find("sk-very-secret"), std::string::npos);
    mentions_key = mentions_key || line == "QUORVEL_UPSTREAM_KEY = (set)";
  }
  EXPECT_TRUE(mentions_key);
}

}  // namespace
}  // namespace quorvel::services
