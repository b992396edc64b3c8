/*
 * Checks the reading of public keys and the verification of signatures against the output of the
 * real minisign tool. Two key pairs are made once for the whole suite. Most tests sign data with
 * one of them, change something, and pass the result with the release key to verify_signature.
 * Where a failure has its own cause, the exact error text is compared, so changing those messages
 * breaks these tests.
 */
#include "updater/minisign.hpp"

#include <gtest/gtest.h>

#include "minisign_fixture.hpp"

namespace quorvel::updater {
namespace {

using test::to_base64;

// The keys are static because making them runs an external program. Tests share the folder as
// well, and signing under the same file name again replaces the earlier file.
class minisign_test : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = new test::MinisignKeys("suite");
    release_pub_ = keys_->generate("release");
    other_pub_ = keys_->generate("other");
  }
  static void TearDownTestSuite() {
    // Deleting the object removes the key folder.
    delete keys_;
    keys_ = nullptr;
  }
  static PublicKey release_key() {
    auto k = parse_public_key(to_base64(release_pub_));
    // An ASSERT macro returns without a value, which does not compile in a function that returns a
    // key.
    EXPECT_TRUE(k.key) << k.error;
    return *k.key;
  }
  static inline test::MinisignKeys* keys_ = nullptr;
  static inline std::string release_pub_, other_pub_;
};

// The length 20 is needed because of the NUL in the fourth place; without it the first part would
// end after three bytes.
const std::string kInstaller = std::string("MZ\x90\x00installer bytes\n", 20) + std::string(5000, '\x7f');

TEST_F(minisign_test, public_key_setting_is_the_base64_of_the_key_file) {
  // No fixed length: the key file's comment prints the key id without its leading zeros.
  const std::string setting = to_base64(release_pub_);
  const auto from_setting = parse_public_key(setting);
  const auto from_file = parse_public_key(release_pub_);
  ASSERT_TRUE(from_setting.key && from_file.key);
  EXPECT_EQ(from_setting.key->key, from_file.key->key);
  EXPECT_EQ(from_setting.key->key_id, from_file.key->key_id);
}

TEST_F(minisign_test, bad_public_keys_are_named) {
  // An empty setting has its own message, apart from text that is not base64 and from a
  // well-formed file whose key line is too short.
  EXPECT_EQ(parse_public_key("").error, "no public key configured");
  EXPECT_FALSE(parse_public_key("!!!").key);
  EXPECT_FALSE(parse_public_key(to_base64("untrusted comment: x\nRWQshort\n")).key);
}

TEST_F(minisign_test, accepts_prehashed_and_legacy_signatures_as_text_or_base64) {
  const std::string prehashed = keys_->sign("release", "app.bin", kInstaller, "timestamp:1 file:app.bin");
  const std::string legacy = keys_->sign("release", "legacy.bin", kInstaller, "legacy file", /*legacy=*/true);
  ASSERT_NE(prehashed, legacy);
  // Both formats, each as plain text and as base64 of the whole signature file.
  for (const std::string& sig : {prehashed, to_base64(prehashed), legacy, to_base64(legacy)}) {
    const Verification v = verify_signature(release_key(), sig, kInstaller);
    EXPECT_TRUE(v.ok) << v.error;
  }
  EXPECT_EQ(verify_signature(release_key(), prehashed, kInstaller).trusted_comment, "timestamp:1 file:app.bin");
}

TEST_F(minisign_test, tampered_file_fails) {
  const std::string sig = keys_->sign("release", "app.bin", kInstaller, "t");
  std::string tampered = kInstaller;
  // Flips the lowest bit of one byte, turning the "t" of "installer" into "u". The size stays the
  // same, so only the signature can show the change.
  tampered[7] ^= 1;
  const Verification v = verify_signature(release_key(), sig, tampered);
  EXPECT_FALSE(v.ok);
  EXPECT_EQ(v.error, "the signature does not match the file");
  const std::string legacy = keys_->sign("release", "legacy.bin", kInstaller, "t", true);
  EXPECT_FALSE(verify_signature(release_key(), legacy, kInstaller + "x").ok);
}

TEST_F(minisign_test, signature_by_another_key_fails_on_the_key_id) {
  // The signature itself is sound, but its key id is not that of the release key. The message can
  // therefore name the cause instead of reporting a mismatch with the file.
  const std::string sig = keys_->sign("other", "app.bin", kInstaller, "t");
  const Verification v = verify_signature(release_key(), sig, kInstaller);
  EXPECT_FALSE(v.ok);
  EXPECT_EQ(v.error, "the signature was made with a different key (key id mismatch)");
}

TEST_F(minisign_test, altered_trusted_comment_fails) {
  std::string sig = keys_->sign("release", "app.bin", kInstaller, "version 1.1.0");
  const auto at = sig.find("version 1.1.0");
  ASSERT_NE(at, std::string::npos);
  // The new text is also 13 characters long, so the layout stays intact. The file's own signature
  // still matches; it is the second signature, which also covers the trusted comment, that fails.
  sig.replace(at, 13, "version 9.9.9");
  const Verification v = verify_signature(release_key(), sig, kInstaller);
  EXPECT_FALSE(v.ok);
  EXPECT_EQ(v.error, "the trusted comment was altered");
}

TEST_F(minisign_test, malformed_signatures_are_errors) {
  // Nothing at all, text that is not base64, base64 of something else, and the right four lines
  // with far too little data: "AAAA" is just three bytes.
  for (const std::string& sig : {std::string(""), std::string("not base64 !"), to_base64("just text"),
                                 std::string("untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n")}) {
    const Verification v = verify_signature(release_key(), sig, kInstaller);
    EXPECT_FALSE(v.ok) << sig;
    EXPECT_FALSE(v.error.empty());
  }
}

}  // namespace
}  // namespace quorvel::updater
