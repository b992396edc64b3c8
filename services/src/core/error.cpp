/*
 * Turns error kinds into HTTP statuses and messages, and bare statuses back into kinds.
 * `error_info` scans one constant table, and `error_text` builds on it by appending the detail.
 * The way back has a switch of its own, because several kinds share a status and the table cannot
 * simply be inverted.
 */
#include "core/error.hpp"

#include <array>
#include <utility>

namespace quorvel::services {
namespace {

struct Row {
  ErrorKind kind;
  ErrorInfo info;
};

// A kind without a row still compiles, and `error_info` then answers it as 500, so a new
// enumerator needs its row here as well.
constexpr std::array kTable{
    Row{ErrorKind::MalformedJson, {400, "the request body is not valid JSON"}},
    Row{ErrorKind::MissingField, {400, "a required field is missing"}},
    Row{ErrorKind::WrongType, {400, "a field has the wrong type"}},
    Row{ErrorKind::InvalidValue, {400, "a field has an invalid value"}},
    Row{ErrorKind::PayloadTooLarge, {413, "the request body is too large"}},
    Row{ErrorKind::LengthRequired, {411, "the request body must state its length"}},
    Row{ErrorKind::UnsupportedEncoding, {415, "the request body's encoding is not accepted"}},
    Row{ErrorKind::UnsupportedMediaType, {415, "send the body as application/json"}},
    Row{ErrorKind::Unauthorized, {401, "sign in first: the access token is missing, invalid or expired"}},
    Row{ErrorKind::BadCredentials, {401, "wrong user name or password"}},
    Row{ErrorKind::Forbidden, {403, "this is not allowed"}},
    Row{ErrorKind::NotFound, {404, "not found"}},
    Row{ErrorKind::Conflict, {409, "this conflicts with existing data"}},
    Row{ErrorKind::BadSignature, {403, "the signature of this URL is not valid"}},
    Row{ErrorKind::Expired, {403, "this URL has expired"}},
    Row{ErrorKind::MethodNotAllowed, {405, "this method is not allowed here"}},
    Row{ErrorKind::Upstream, {502, "the model service failed"}},
    Row{ErrorKind::UpstreamTimeout, {504, "the upstream service did not answer in time"}},
    Row{ErrorKind::Unavailable, {503, "the service is not available"}},
    Row{ErrorKind::Busy, {503, "too many requests of this kind at once"}},
    Row{ErrorKind::Internal, {500, "internal error"}},
};

}  // namespace

ErrorInfo error_info(ErrorKind kind) {
  for (const auto& row : kTable) {
    if (row.kind == kind) return row.info;
  }
  return {500, "internal error"};
}

ErrorKind error_kind_for_status(int status) {
  // Where kinds share a status, one is picked: 503 gives Unavailable rather than Busy, so
  // `send_error` adds no Retry-After for it. A status not listed becomes Internal.
  switch (status) {
    case 400: return ErrorKind::InvalidValue;
    case 401: return ErrorKind::Unauthorized;
    case 403: return ErrorKind::Forbidden;
    case 404: return ErrorKind::NotFound;
    case 405: return ErrorKind::MethodNotAllowed;
    case 413: return ErrorKind::PayloadTooLarge;
    case 415: return ErrorKind::UnsupportedMediaType;
    case 503: return ErrorKind::Unavailable;
    case 504: return ErrorKind::UpstreamTimeout;
    default: return ErrorKind::Internal;
  }
}

std::string error_text(const Error& error) {
  // NotFound with the detail "session 7" gives "not found: session 7".
  std::string text{error_info(error.kind).message};
  if (!error.detail.empty()) text += ": " + error.detail;
  return text;
}

}  // namespace quorvel::services
