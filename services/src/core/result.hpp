// Errors as values: every fallible step of a request handler returns Result<T>, and only the
// module boundary turns an Error into an HTTP answer (see error.hpp).
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "core/error.hpp"

namespace quorvel::services {

template <class T>
class [[nodiscard]] Result {
public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const Error& error() const { return std::get<Error>(state_); }

private:
  std::variant<T, Error> state_;
};

// A step that yields nothing on success.
struct Done {};
using Status = Result<Done>;
inline Status done() { return Done{}; }

}  // namespace quorvel::services
