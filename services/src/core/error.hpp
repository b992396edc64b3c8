// The one table from error kind to HTTP status and message. A new module adds its kinds here
// rather than choosing statuses of its own, so every path answers the same way.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::services {

enum class ErrorKind {
  MalformedJson,
  MissingField,
  WrongType,
  InvalidValue,
  PayloadTooLarge,
  LengthRequired,
  UnsupportedEncoding,
  UnsupportedMediaType,
  Unauthorized,
  BadCredentials,
  Forbidden,
  NotFound,
  Conflict,
  BadSignature,
  Expired,
  MethodNotAllowed,
  Upstream,
  UpstreamTimeout,
  Unavailable,
  Busy,
  Internal,
};

struct Error {
  ErrorKind kind;
  // What exactly was wrong, for the caller ("field 'username' must be a string").
  std::string detail;
};

struct ErrorInfo {
  int status;
  std::string_view message;
};

// Status and fixed message of a kind; never fails.
ErrorInfo error_info(ErrorKind kind);

// The kind that best explains a bare HTTP status produced outside our handlers (the HTTP
// library's own 400/404/413 answers).
ErrorKind error_kind_for_status(int status);

// "message: detail", or the message alone when there is no detail.
std::string error_text(const Error& error);

}  // namespace quorvel::services
