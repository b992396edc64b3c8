// Object paths: relative, "/"-separated, no "." or ".." segment, no empty segment, no control
// byte or backslash, at most 1024 bytes. Every path that reaches the file system passed here,
// so no request can name a file outside the store's folder.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quorvel::services {

// Checks an already decoded path.
Result<std::string> check_object_path(std::string_view path);

// The path of a request target ("/a/b%20c.png?x=1"): query dropped, leading "/" dropped,
// percent-decoded, then checked.
Result<std::string> object_path_from_target(std::string_view target);

// Percent-encodes everything but unreserved characters and "/".
std::string encode_object_path(std::string_view path);

// Folders into which pre-signed uploads may write.
bool is_writable_object_path(std::string_view path);

// Where an upload that a user asked for under `path` ("upload/report.pdf") is kept: inside the
// user's own folder of that top folder ("upload/<folder>/report.pdf"), so two users' files of
// the same name never meet. `path` must be a checked path with a folder.
std::string in_user_folder(std::string_view path, std::string_view user_folder);

}  // namespace quorvel::services
