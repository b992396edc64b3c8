// A running copy of the services for contract tests: in-process, every listener on port 0, a
// fresh data folder, a clock the test can move forward, and small HTTP helpers over real
// sockets.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/services.hpp"

namespace quorvel::services::testing {

using Json = nlohmann::json;

// A temporary folder removed with its content at the end of the test.
class TempDir {
public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// Fixture files of this test suite (services/tests/fixtures).
std::filesystem::path fixture(const std::string& relative);

// Settings for a test run: ports 0, the given data folder, the fixture seed and UI folders,
// the fixture catalog and a fast offline pace.
Settings test_settings(const std::filesystem::path& data_dir);

struct StreamReply {
  int status = 0;
  std::string content_type;
  std::string content_encoding;
  std::string body;
  bool broken = false;  // the connection failed before the answer was complete
};

class TestServices {
public:
  explicit TestServices(Settings settings);
  ~TestServices();

  void restart();
  void advance_clock(std::int64_t seconds) { clock_offset_ += seconds; }

  httplib::Client chat() const;
  httplib::Client object_store() const;
  httplib::Client ui() const;
  httplib::Client inpaint() const;
  Services& services() { return *services_; }
  const Settings& settings() const { return settings_; }

  // Registers and logs in; returns the token.
  std::string sign_up(const std::string& username, const std::string& password = "password1");

  // JSON request below "/quorvel" with an optional token; the answer and its parsed body.
  httplib::Result request(const std::string& method, const std::string& path, const std::string& body = "",
                          const std::string& token = "", const httplib::Headers& extra = {}) const;

  // POST below "/quorvel", reading the answer as it streams so a broken connection still
  // shows what arrived.
  StreamReply stream(const std::string& path, const std::string& body, const httplib::Headers& headers = {},
                     int read_timeout_ms = 30'000) const;

private:
  Settings settings_;
  std::shared_ptr<std::atomic<std::int64_t>> clock_offset_holder_ = std::make_shared<std::atomic<std::int64_t>>(0);
  std::atomic<std::int64_t>& clock_offset_ = *clock_offset_holder_;
  std::unique_ptr<Services> services_;
};

// Base fixture: a TestServices over a fresh folder.
class ServicesTest : public ::testing::Test {
protected:
  ServicesTest() : services_(test_settings(data_.path())) {}
  TempDir data_;
  TestServices services_;
};

// The body parsed as JSON (a discarded value when it is not JSON).
Json json_of(const httplib::Result& result);

// Expects the failure envelope with the given status: success false, code = status, a
// non-empty message.
void expect_error(const httplib::Result& result, int status);

// The data of each event of a Server-Sent Events body, in order (written independently of
// the services' own reader).
std::vector<std::string> event_data(const std::string& body);

}  // namespace quorvel::services::testing
