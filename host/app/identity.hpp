// The application's identity and the window "main" as compiled in.
#pragma once

#include <string_view>

namespace quorvel::app {

inline constexpr std::string_view kProductName = "Quorvel";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kIdentifier = "com.mirvane.assistant";
inline constexpr std::string_view kDescription = "A cross platform app for LLM ChatBot.";

inline constexpr std::string_view kMainLabel = "main";
inline constexpr int kMainWidth = 960;
inline constexpr int kMainHeight = 600;

// The page origin never changes between versions: the user's local storage lives under it.
inline constexpr std::string_view kScheme = "quorvel";
inline constexpr std::string_view kOrigin = "quorvel://localhost";
inline constexpr std::string_view kStartUrl = "quorvel://localhost/index.html";

}  // namespace quorvel::app
