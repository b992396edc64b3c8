// The chat service's JSON envelope: {success, code, message, result}. The front end reads
// `success` and `result`, and `code` where a login must be checked (200 valid, 401 not).
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "core/error.hpp"

namespace quorvel::services {

// HTTP 200 with success true, code 200 and the given result.
void send_ok(httplib::Response& res, nlohmann::ordered_json result);

// The status of the error's kind, success false, code = that status, the message and a null
// result.
void send_error(httplib::Response& res, const Error& error);

}  // namespace quorvel::services
