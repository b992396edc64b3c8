/*
 * Checks the parts of the updater that need no network: ranking versions, reading a release
 * manifest for one target and filling in the endpoint address. Bad version text gives an empty
 * result, while a bad manifest gives an error text in place of a release. The ordering and the
 * manifest errors are tables, with one test per row.
 */
#include <gtest/gtest.h>

#include "updater/manifest.hpp"
#include "updater/version.hpp"

namespace quorvel::updater {
namespace {

struct OrderCase {
  const char* lower;
  const char* higher;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.lower << " < " << c.higher; }

class version_order_test : public testing::TestWithParam<OrderCase> {};

// Compares in both directions, so an order that holds only one way round fails as well.
TEST_P(version_order_test, ranks_by_semantic_versioning) {
  const auto a = parse_version(GetParam().lower);
  const auto b = parse_version(GetParam().higher);
  ASSERT_TRUE(a && b);
  EXPECT_LT(compare_versions(*a, *b), 0);
  EXPECT_GT(compare_versions(*b, *a), 0);
}

// Numbers rank by value and not as text, so 1.0.9 is below 1.0.10 and beta.2 below beta.11. A
// pre-release ranks below its release, a numeric part below a word (alpha.1 below alpha.beta), and
// a shorter list of parts below a longer one that starts the same.
INSTANTIATE_TEST_SUITE_P(
    pairs, version_order_test,
    testing::Values(OrderCase{"1.0.0", "1.0.1"}, OrderCase{"1.0.0", "1.1.0"}, OrderCase{"1.9.9", "2.0.0"},
                    OrderCase{"1.0.9", "1.0.10"}, OrderCase{"1.0.0-alpha", "1.0.0"},
                    OrderCase{"1.0.0-alpha", "1.0.0-alpha.1"}, OrderCase{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                    OrderCase{"1.0.0-beta.2", "1.0.0-beta.11"}, OrderCase{"1.0.0-rc.1", "1.0.0"},
                    OrderCase{"0.9.0", "v1.0.0"}));

// Neither the leading "v" nor the build metadata after "+" takes part in the comparison.
TEST(version_test, equal_versions_and_build_metadata) {
  EXPECT_EQ(compare_versions(*parse_version("1.0.0"), *parse_version("v1.0.0+build.7")), 0);
}

TEST(version_test, refuses_what_is_not_a_version) {
  // Leading zeros are refused in the main numbers and in numeric pre-release parts alike, and so
  // is a "-" or "+" with nothing after it. The last entry has a major number too large for 64
  // bits.
  for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "a.b.c", "1.0.0+", "1..0",
                           "1.0.0 ", "-1.0.0", "99999999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(text)) << text;
  }
}

constexpr const char* kTarget = "linux-x86_64";

// Two platforms are listed, so getting "L" and not "W" shows that the entry is picked by target.
TEST(manifest_test, reads_the_entry_of_this_platform) {
  const auto r = parse_manifest(R"({"version":"1.2.0","notes":"Fixes","pub_date":"2026-01-02T03:04:05Z",
    "platforms":{"windows-x86_64":{"url":"https://x/win.msi","signature":"W"},
                 "linux-x86_64":{"url":"https://x/app.AppImage","signature":"L","with_elevated_task":true}}})",
                                kTarget);
  ASSERT_TRUE(r.release) << r.error;
  EXPECT_EQ(r.release->version_text, "1.2.0");
  EXPECT_EQ(r.release->notes, "Fixes");
  EXPECT_EQ(r.release->pub_date, "2026-01-02T03:04:05Z");
  EXPECT_EQ(r.release->url, "https://x/app.AppImage");
  EXPECT_EQ(r.release->signature, "L");
  EXPECT_TRUE(r.release->with_elevated_task);
  // Has neither notes nor a date and is still accepted, so both are optional.
  EXPECT_EQ(parse_manifest(R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"u","signature":"W"}}})",
                           "windows-x86_64")
                .release->signature,
            "W");
}

// Without a platforms object the url and signature at the top level apply, whatever the target.
// The elevated flag is false when the manifest does not name it.
TEST(manifest_test, top_level_form_serves_every_target) {
  const auto r = parse_manifest(R"({"version":"v2.0.0","url":"https://x/any","signature":"S"})", kTarget);
  ASSERT_TRUE(r.release) << r.error;
  EXPECT_EQ(r.release->url, "https://x/any");
  EXPECT_FALSE(r.release->with_elevated_task);
}

struct ManifestErrorCase {
  const char* json;
  const char* error;
};

void PrintTo(const ManifestErrorCase& c, std::ostream* os) { *os << c.json; }

class manifest_error_test : public testing::TestWithParam<ManifestErrorCase> {};

TEST_P(manifest_error_test, names_the_failure) {
  const auto r = parse_manifest(GetParam().json, kTarget);
  EXPECT_FALSE(r.release);
  EXPECT_EQ(r.error, GetParam().error);
}

// A manifest that is no object, has no valid version string or has platforms of the wrong type
// gets the general message. Once those hold, a missing url or a missing target is named in a
// message of its own.
INSTANTIATE_TEST_SUITE_P(
    broken, manifest_error_test,
    testing::Values(
        ManifestErrorCase{"not json", "Could not fetch a valid release JSON from the remote"},
        ManifestErrorCase{"[]", "Could not fetch a valid release JSON from the remote"},
        ManifestErrorCase{R"({"url":"u"})", "Could not fetch a valid release JSON from the remote"},
        ManifestErrorCase{R"({"version":"latest","url":"u"})", "Could not fetch a valid release JSON from the remote"},
        ManifestErrorCase{R"({"version":1,"url":"u"})", "Could not fetch a valid release JSON from the remote"},
        ManifestErrorCase{R"({"version":"1.1.0","platforms":[]})", "Could not fetch a valid release JSON from the remote"},
        ManifestErrorCase{R"({"version":"1.1.0","signature":"s"})", "Unable to check update, `url` is required."},
        ManifestErrorCase{R"({"version":"1.1.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
                          "Unable to check update, `url` is required."},
        ManifestErrorCase{R"({"version":"1.1.0","platforms":{"windows-x86_64":{"url":"u"}}})",
                          "the platform `linux-x86_64` was not found on the response `platforms` object"}));

// Replaces each occurrence, as the version appearing twice shows, and returns an address without
// placeholders unchanged.
TEST(endpoint_test, replaces_placeholders) {
  EXPECT_EQ(expand_endpoint("https://h/{{target}}/{{arch}}/{{current_version}}?v={{current_version}}", "1.0.0",
                            "linux-x86_64", "x86_64"),
            "https://h/linux-x86_64/x86_64/1.0.0?v=1.0.0");
  EXPECT_EQ(expand_endpoint("http://127.0.0.1:8171/releases/latest.json", "1.0.0", "t", "a"),
            "http://127.0.0.1:8171/releases/latest.json");
}

}  // namespace
}  // namespace quorvel::updater
