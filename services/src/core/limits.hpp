// Every bound the services put on what one request (or one connection) may make them do, in one
// place. Limits a user may need to move are settings (core/settings.hpp names them beside these);
// the rest are fixed here. services/README.md lists them all with the answer each one gives.
// A limit is never met silently: it answers 413, a 400 or 503 whose message names it, or a
// WebSocket close with a reason.
#pragma once

#include <chrono>
#include <cstddef>

namespace quorvel::services::limits {

// JSON nested deeper than this is refused before it is parsed: copying, writing and comparing a
// parsed value recurse once per level, and a deep enough document overflows the thread's stack.
// Records of the front end nest under ten.
inline constexpr std::size_t kJsonDepth = 100;

// Streamed completions answered at once by the chat service, out of `Settings::threads`: each
// holds a connection's thread for the whole reply, so the rest stay free for sign-in, sessions
// and uploads. More are refused with 503.
inline constexpr std::size_t kRepliesShareOfThreads = 2;  // at most threads / 2
// A streamed reply that has not finished after this long is cut.
inline constexpr std::chrono::minutes kReplyDuration{10};

// Paintings (generation, image to image, upscales) worked on at once; more are refused with 503.
// Each holds a few hundred MB at the largest size.
inline constexpr std::size_t kPaintingsAtOnce = 2;

// Speech gateway, per connection: audio frames waiting for the recogniser before the gateway
// stops reading (the client then waits on its socket), and bytes of answers waiting for a client
// that does not read before the connection is closed.
inline constexpr std::size_t kSpeechFramesInFlight = 16;
inline constexpr std::size_t kSpeechQueuedBytes = 8u << 20;
// WebSocket connections the gateway holds at once; more are closed with 1013 and a reason.
inline constexpr std::size_t kSpeechConnections = 256;

// Knowledge search: distinct terms taken from a question (the first ones, in order). A pasted
// page still finds its passages; a megabyte of question does not become a million-term query.
inline constexpr std::size_t kSearchTerms = 256;

// Document extraction. An archive member is read at most this far whatever the archive declares
// (.docx); a PDF stops being read after this many pages or this much text; every extraction
// gives up after `Settings::extract_timeout`.
inline constexpr std::size_t kDocxPartBytes = 64u << 20;
inline constexpr std::size_t kPdfPages = 2000;
inline constexpr std::size_t kExtractedTextBytes = 32u << 20;

// Inpainting with the cv2 model: masked pixels × radius², a fair measure of OpenCV's work. A
// 4096 × 4096 picture fully masked at radius 5, or a fifth of it at radius 11, still passes.
inline constexpr double kInpaintWork = 4096.0 * 4096.0 * 25.0;
// Inpainting requests worked on at once (each holds several copies of a picture); more are
// refused with 503.
inline constexpr std::size_t kInpaintAtOnce = 2;

}  // namespace quorvel::services::limits
