/*
 * Hashes and checks passwords with libsodium, two at a time; further callers block until a slot is
 * free. sodium_init() must have run before.
 */
#include "auth/passwords.hpp"

#include <sodium.h>

#include <semaphore>

namespace quorvel::services {

namespace {

// Each hash takes 64 MiB; two at once bound the memory a burst of logins can claim.
std::counting_semaphore<2>& hashing_slots() {
  static std::counting_semaphore<2> slots(2);
  return slots;
}

// Holds a slot for its scope, so the error return gives it back too.
struct SlotGuard {
  SlotGuard() { hashing_slots().acquire(); }
  ~SlotGuard() { hashing_slots().release(); }
};

}  // namespace

Result<std::string> hash_password(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  SlotGuard slot;
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return Error{ErrorKind::Internal, "out of memory while hashing the password"};
  }
  return std::string(out);
}

bool verify_password(std::string_view password, const std::string& encoded_hash) {
  SlotGuard slot;
  // A malformed hash also yields a nonzero result and so counts as no match.
  return crypto_pwhash_str_verify(encoded_hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& decoy_password_hash() {
  // Made once, on first use, from random bytes that are then forgotten. hash_password takes a slot
  // itself, so don't hold one when calling this.
  static const std::string decoy = [] {
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    auto hashed = hash_password(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
    return hashed ? hashed.value() : std::string();
  }();
  return decoy;
}

}  // namespace quorvel::services
