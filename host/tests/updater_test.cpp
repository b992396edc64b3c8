// The updater against a real HTTP server on the loopback interface.
#include "updater/updater.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "minisign_fixture.hpp"

namespace quorvel::updater {
namespace {

using test::to_base64;

// Signed once for the suite and served as the default download, so the signature matches unless a
// test changes download_body_.
const std::string kInstaller(70000, 'I');

// The keys and the signature are made once for the suite, while each test gets a server of its
// own. A test sets manifest_, the status codes or download_body_ before it calls the updater, and
// the handlers read them when a request arrives.
class updater_test : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = new test::MinisignKeys("updater");
    public_key_ = to_base64(keys_->generate("release"));
    signature_ = keys_->sign("release", "app.AppImage", kInstaller, "quorvel 1.1.0");
  }
  // Static members outlive each fixture object, so the keys are freed by hand after the suite's
  // last test.
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }

  void SetUp() override {
    server_.Get("/releases/latest.json", [this](const httplib::Request& req, httplib::Response& res) {
      // Also serves as proof of a request: accept_ stays empty as long as nobody has asked for the
      // manifest.
      accept_ = req.get_header_value("Accept");
      res.status = manifest_status_;
      res.set_content(manifest_, "application/json");
    });
    server_.Get("/download/app.AppImage", [this](const httplib::Request&, httplib::Response& res) {
      res.status = download_status_;
      res.set_content(download_body_, "application/octet-stream");
    });
    // Binding here and not in the thread makes the port known before base_ is built from it; a
    // port picked by the system avoids clashes between parallel runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would leave it running forever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    base_ = "http://127.0.0.1:" + std::to_string(port_);
    // Named after the test, so that a file stored by one test cannot be mistaken for another's.
    download_dir_ = keys_->dir() / ("downloads-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    // stop() makes listen_after_bind() return. The join has to follow, because destroying a
    // std::thread that is still joinable ends the program.
    server_.stop();
    thread_.join();
  }

  // The current version is fixed at 1.0.0, so a manifest with 1.0.0 is up to date and one with
  // 1.1.0 is an update. Needs base_, so it works only after SetUp().
  UpdaterConfig config(bool can_install = false) const {
    return {base_ + "/releases/latest.json", public_key_, "1.0.0", "linux-x86_64", "x86_64", can_install};
  }
  // Encodes the signature in base64 itself, so callers pass it as sign() returned it.
  std::string manifest_for(const std::string& version, const std::string& signature) const {
    return R"({"version":")" + version + R"(","notes":"New things","pub_date":"2026-02-01T00:00:00Z",)" +
           R"("platforms":{"linux-x86_64":{"url":")" + base_ + R"(/download/app.AppImage","signature":")" +
           to_base64(signature) + R"("}}})";
  }

  static inline test::MinisignKeys* keys_ = nullptr;
  static inline std::string public_key_, signature_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::string base_;
  std::filesystem::path download_dir_;
  std::string manifest_;
  int manifest_status_ = 200;
  std::string accept_;
  std::string download_body_ = kInstaller;
  int download_status_ = 200;
  CurlHttpClient http_{30};
};

TEST_F(updater_test, same_version_is_up_to_date) {
  manifest_ = manifest_for("1.0.0", signature_);
  const CheckResult r = Updater(http_, config()).check();
  EXPECT_EQ(r.status, kUpToDate);
  EXPECT_FALSE(r.update);
  EXPECT_EQ(accept_, "application/json");
}

TEST_F(updater_test, newer_version_is_offered_with_date_and_notes) {
  manifest_ = manifest_for("1.1.0", signature_);
  const CheckResult r = Updater(http_, config()).check();
  ASSERT_TRUE(r.update) << r.error;
  EXPECT_EQ(r.update->version_text, "1.1.0");
  EXPECT_EQ(r.update->pub_date, "2026-02-01T00:00:00Z");
  EXPECT_EQ(r.update->notes, "New things");
}

// Goes through three failures: a body that is no JSON, a good manifest sent with status 500, and a
// path without a handler, which the server answers with 404. The second shows that the status
// counts even when the body would parse.
TEST_F(updater_test, unreachable_or_broken_manifest_is_an_error) {
  manifest_ = "<html>oops</html>";
  EXPECT_EQ(Updater(http_, config()).check().error, "Could not fetch a valid release JSON from the remote");
  manifest_ = manifest_for("1.1.0", signature_);
  manifest_status_ = 500;
  EXPECT_EQ(Updater(http_, config()).check().error, "Could not fetch a valid release JSON from the remote");
  UpdaterConfig nowhere = config();
  nowhere.endpoint = base_ + "/nothing-here.json";
  EXPECT_EQ(Updater(http_, nowhere).check().status, kError);
}

// The manifest on offer is valid and newer, so the missing key is the only obstacle. An empty
// accept_ shows that check() gave up before sending a request.
TEST_F(updater_test, without_a_public_key_nothing_is_fetched) {
  manifest_ = manifest_for("1.1.0", signature_);
  UpdaterConfig keyless = config();
  keyless.public_key.clear();
  const CheckResult r = Updater(http_, keyless).check();
  EXPECT_EQ(r.status, kError);
  EXPECT_EQ(r.error, "no public key configured");
  EXPECT_TRUE(accept_.empty());
}

TEST_F(updater_test, verified_download_runs_the_installer_where_installing_is_possible) {
  manifest_ = manifest_for("1.1.0", signature_);
  Updater updater(http_, config(/*can_install=*/true));
  const auto offer = updater.check();
  ASSERT_TRUE(offer.update);
  std::vector<std::string> statuses;
  std::string installed;
  const auto result = updater.install(
      *offer.update, download_dir_, [&](std::string_view s) { statuses.emplace_back(s); },
      [&](const std::filesystem::path& file) -> std::optional<std::string> {
        // Read inside the callback, so the test does not depend on the file still being there
        // after install() returns.
        installed = test::read_file(file);
        return std::nullopt;
      });
  EXPECT_EQ(result.status, kDone) << result.error;
  // DOWNLOADED stands for a download whose signature has been verified; the tampered one below
  // ends with PENDING alone.
  EXPECT_EQ(statuses, (std::vector<std::string>{"PENDING", "DOWNLOADED"}));
  EXPECT_EQ(installed, kInstaller);
}

TEST_F(updater_test, this_platform_reports_honestly_that_it_cannot_install) {
  manifest_ = manifest_for("1.1.0", signature_);
  Updater updater(http_, config(/*can_install=*/false));
  // The temporary result of check() lives until the end of the whole statement, so the offer stays
  // valid throughout install(). The check itself still finds the update; only installing is
  // refused.
  const auto result = updater.install(*updater.check().update, download_dir_, [](std::string_view) {}, nullptr);
  EXPECT_EQ(result.status, kError);
  EXPECT_EQ(result.error, "installing updates is not supported on this platform (linux-x86_64)");
}

// The server sends 70004 bytes while the signature covers the first 70000. The test then looks for
// each trace a wrongly accepted file would leave: a run, a second status or a stored file.
TEST_F(updater_test, tampered_download_is_never_stored_or_run) {
  manifest_ = manifest_for("1.1.0", signature_);
  download_body_ = kInstaller + "evil";
  Updater updater(http_, config(true));
  bool ran = false;
  std::vector<std::string> statuses;
  const auto result = updater.install(
      *updater.check().update, download_dir_, [&](std::string_view s) { statuses.emplace_back(s); },
      [&](const std::filesystem::path&) -> std::optional<std::string> {
        ran = true;
        return std::nullopt;
      });
  EXPECT_EQ(result.status, kError);
  EXPECT_NE(result.error.find("the signature does not match the file"), std::string::npos) << result.error;
  EXPECT_FALSE(ran);
  EXPECT_EQ(statuses, std::vector<std::string>{"PENDING"});
  EXPECT_FALSE(std::filesystem::exists(download_dir_ / "app.AppImage"));
}

TEST_F(updater_test, failed_download_names_the_status) {
  manifest_ = manifest_for("1.1.0", signature_);
  // Affects the download only, as the manifest has a status of its own. Installing is enabled
  // below, so that the refusal for an unsupported platform cannot hide this error.
  download_status_ = 404;
  Updater updater(http_, config(true));
  const auto result = updater.install(*updater.check().update, download_dir_, [](std::string_view) {}, nullptr);
  EXPECT_EQ(result.error, "Download request failed with status: 404");
}

}  // namespace
}  // namespace quorvel::updater
