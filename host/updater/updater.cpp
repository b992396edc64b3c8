/*
 * Runs the two update steps, asking whether a newer release exists and installing one. check()
 * expands the endpoint, fetches the manifest and compares versions; the Release it returns can
 * then be handed to install(). That method downloads into memory, verifies the signature, writes
 * the file and passes its path to the caller's installer callback. Both methods report failures in
 * their result's status and error fields.
 */
#include "updater.hpp"

#include <fstream>

#include "minisign.hpp"

namespace quorvel::updater {
namespace {

// Bodies are held in memory, so these limits also bound memory use: 1 MiB for a manifest, 1 GiB
// for an installer.
constexpr std::size_t kMaxManifestBytes = 1 << 20;
constexpr std::size_t kMaxInstallerBytes = std::size_t{1} << 30;

}  // namespace

Updater::Updater(HttpClient& http, UpdaterConfig config) : http_(http), config_(std::move(config)) {}

CheckResult Updater::check() {
  if (config_.public_key.empty()) return {std::string(kError), std::nullopt, "no public key configured"};
  const std::string url = expand_endpoint(config_.endpoint, config_.current_version, config_.target, config_.arch);
  const HttpResponse response = http_.get(url, {{"Accept", "application/json"}}, kMaxManifestBytes);
  if (!response.error.empty() || response.status != 200) {
    return {std::string(kError), std::nullopt, std::string(kInvalidManifest)};
  }
  ManifestResult manifest = parse_manifest(response.body, config_.target);
  if (!manifest.release) return {std::string(kError), std::nullopt, manifest.error};
  // An older release also counts as up to date: running 1.4.0 against a manifest of 1.3.9 gives
  // kUpToDate. If the current version does not parse, the comparison is skipped and the manifest's
  // release is offered.
  const auto current = parse_version(config_.current_version);
  if (current && compare_versions(manifest.release->version, *current) <= 0) {
    return {std::string(kUpToDate), std::nullopt, {}};
  }
  return {{}, std::move(manifest.release), {}};
}

InstallResult Updater::install(
    const Release& release, const std::filesystem::path& download_dir,
    const std::function<void(std::string_view)>& report,
    const std::function<std::optional<std::string>(const std::filesystem::path&)>& run_installer) {
  auto fail = [](std::string error) { return InstallResult{std::string(kError), std::move(error)}; };
  // Parsed before the download, so an unusable key fails without network traffic and before
  // kPending is reported.
  const PublicKeyResult key = parse_public_key(config_.public_key);
  if (!key.key) return fail(key.error);

  report(kPending);
  const HttpResponse response = http_.get(release.url, {{"Accept", "application/octet-stream"}}, kMaxInstallerBytes);
  // Status 0 means no answer came. Otherwise a bad status is named ahead of a transport error, so
  // a connection lost during a 404 page reports 404; an error after a 2xx status is handled last.
  if (!response.error.empty() && response.status == 0) return fail("Download request failed: " + response.error);
  if (response.status < 200 || response.status >= 300) {
    return fail("Download request failed with status: " + std::to_string(response.status));
  }
  if (!response.error.empty()) return fail("Download request failed: " + response.error);

  // Nothing is written, let alone run, before the signature checks out.
  const Verification verified = verify_signature(*key.key, release.signature, response.body);
  if (!verified.ok) return fail("the update's signature does not verify: " + verified.error);

  std::error_code ec;
  std::filesystem::create_directories(download_dir, ec);
  // Drops the query and fragment, then keeps the last path component: "/dl/app.msi?x=1" gives
  // "app.msi". A path ending in a slash gives an empty name, and the fixed one is used.
  const std::string name = std::filesystem::path(release.url.substr(0, release.url.find_first_of("?#"))).filename().string();
  const bool usable = !name.empty() && name != "." && name != "..";
  const auto file = download_dir / (usable ? name : "quorvel-update");
  {
    // The enclosing block closes the stream, so the file is no longer held open when run_installer
    // gets it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(response.body.data(), static_cast<std::streamsize>(response.body.size()));
    if (!out) return fail("cannot store the download in " + download_dir.string());
  }
  report(kDownloaded);

  if (!config_.can_install || !run_installer) {
    std::filesystem::remove(file, ec);
    return fail("installing updates is not supported on this platform (" + config_.target + ")");
  }
  // The callback returns an error text on failure and nullopt on success; the file stays on disk
  // in both cases.
  if (auto error = run_installer(file)) return fail(*error);
  return {std::string(kDone), {}};
}

}  // namespace quorvel::updater
