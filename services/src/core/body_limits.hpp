// Request bodies the HTTP library cannot bound. cpp-httplib 0.11 checks its body limit only
// against a stated Content-Length: a chunked body, or one it inflates (gzip, deflate, brotli),
// is collected whole before any handler runs, so one request could fill the memory. No client
// of ours sends either, so both are refused before the body is read.
#pragma once

#include <httplib.h>

#include <functional>

#include "core/error.hpp"

namespace quorvel::services {

using ErrorSender = std::function<void(httplib::Response&, const Error&)>;

// Installs the refusal as the server's pre-routing handler: 411 for a chunked body, 415 for a
// compressed one, answered through `send` and followed by closing the connection.
void refuse_unbounded_bodies(httplib::Server& server, ErrorSender send);

// The refusal for one request, if any; for servers that chain other pre-routing checks.
bool refused_unbounded_body(const httplib::Request& req, httplib::Response& res, const ErrorSender& send);

}  // namespace quorvel::services
