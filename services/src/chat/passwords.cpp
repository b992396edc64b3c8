/*
 * Hashes and checks passwords with libsodium while a process-wide semaphore limits the work. hash
 * and verify each hold a SlotGuard for the whole call. decoy gets its value through hash, so code
 * that already holds a slot must not call it.
 */
#include "chat/passwords.hpp"

#include <sodium.h>

#include <semaphore>

namespace quorvel::services {

namespace {

// Each hash takes its memory cost at once; two at a time bound what a burst of logins claims.
std::counting_semaphore<2>& hashing_slots() {
  static std::counting_semaphore<2> slots(2);
  return slots;
}

struct SlotGuard {
  SlotGuard() { hashing_slots().acquire(); }
  ~SlotGuard() { hashing_slots().release(); }
};

}  // namespace

PasswordHasher::PasswordHasher(PasswordCost cost) : cost_(cost) {}

const std::string& PasswordHasher::decoy() const {
  // Threads that arrive during the first call wait here until decoy_ is written, so the returned
  // reference can be read without a lock.
  std::call_once(decoy_once_, [this] {
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    auto hashed = hash(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
    decoy_ = hashed ? hashed.value() : std::string();
  });
  return decoy_;
}

Result<std::string> PasswordHasher::hash(std::string_view password) const {
  char out[crypto_pwhash_STRBYTES];
  SlotGuard slot;
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost_.operations, cost_.memory_bytes,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return Error{ErrorKind::Internal, "out of memory while hashing the password"};
  }
  return std::string(out);
}

bool PasswordHasher::verify(std::string_view password, const std::string& encoded_hash) const {
  SlotGuard slot;
  // Cost and salt are read from encoded_hash, not cost_.
  return crypto_pwhash_str_verify(encoded_hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace quorvel::services
