#pragma once

namespace quorvel::services {

// Every chat-service path lies below this prefix.
inline constexpr const char* kChatPrefix = "/quorvel";

}  // namespace quorvel::services
