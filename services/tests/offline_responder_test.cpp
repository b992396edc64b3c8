// The offline responder's pieces and token estimate, and the upstream event reader.
#include <gtest/gtest.h>

#include "chat/completion/offline_responder.hpp"
#include "chat/completion/sse_parser.hpp"

namespace quorvel::services {
namespace {

// The figures fit 0.25 for a letter or bracket, 0.5 for a space and 1.5 for a Chinese character,
// so "a b" is 0.25 + 0.5 + 0.25 = 1.0. The emoji weighs as much as two Chinese characters.
TEST(OfflineResponderTest, token_estimate_follows_the_front_ends_weights) {
  const struct {
    const char* text;
    double tokens;
  } cases[] = {{"abc", 0.75}, {"你好", 3.0}, {"a b", 1.0}, {"", 0.0}, {"😀", 3.0}, {"[]", 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(estimate_tokens(c.text), c.tokens);
  }
}

TEST(OfflineResponderTest, pieces_never_split_a_character_and_join_to_the_whole) {
  const std::string text = "混合 text with 表情😀 and ünïcode";
  const auto pieces = split_into_pieces(text, 4);
  std::string joined;
  for (const auto& piece : pieces) {
    joined += piece;
    // A piece starts on a character boundary: its first byte is no continuation byte.
    EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << piece;
  }
  EXPECT_EQ(joined, text);
  // The size counts characters, not bytes: two Chinese characters, a space and a letter make four,
  // though they take eight bytes in UTF-8.
  EXPECT_EQ(pieces.front(), "混合 t");
}

TEST(OfflineResponderTest, a_reply_that_is_cut_by_max_tokens_stays_within_it) {
  std::atomic<bool> stopping{false};
  OfflineResponder responder(std::chrono::milliseconds(0), stopping);
  CompletionRequest request;
  request.model = "qwen-turbo";
  request.messages = {{"user", "请详细解释一下"}};
  request.max_tokens = 12;
  auto stream = responder.open(request);
  ASSERT_TRUE(stream);
  std::string text;
  // Pieces are gathered until an event of another kind arrives, which ends the reply.
  for (auto event = stream.value()->next(); std::holds_alternative<ReplyPiece>(event); event = stream.value()->next()) {
    text += std::get<ReplyPiece>(event).text;
  }
  EXPECT_FALSE(text.empty());
  // The limit is measured with the same estimate that the first test pins down, not with a real
  // tokenizer.
  EXPECT_LE(estimate_tokens(text), 12.0);
}

TEST(OfflineResponderTest, a_stopping_service_ends_the_reply_with_an_error) {
  std::atomic<bool> stopping{false};
  OfflineResponder responder(std::chrono::milliseconds(10'000), stopping);
  CompletionRequest request;
  request.model = "m";
  request.messages = {{"user", "hello"}};
  auto stream = responder.open(request);
  ASSERT_TRUE(stream);
  // The flag is raised after the stream was opened, so it is the stream itself that must notice it
  // on its next read.
  stopping = true;
  EXPECT_TRUE(std::holds_alternative<Error>(stream.value()->next()));
}

TEST(SseParserTest, reads_events_split_anywhere_with_any_line_ending) {
  const std::string stream =
      ": comment\r\ndata: one\r\n\r\ndata: two-a\ndata: two-b\n\nevent: x\rdata:three\r\rdata: {\"last\":true}";
  // The cuts run from 0 to the full length, so either half may be empty and one cut falls between
  // each CR and its LF, which must still count as one line end.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    std::vector<std::string> events;
    SseParser parser([&](const std::string& data) {
      events.push_back(data);
      return true;
    });
    parser.feed(std::string_view(stream).substr(0, cut));
    parser.feed(std::string_view(stream).substr(cut));
    // The last event has no blank line behind it, so it is delivered only when the input is
    // declared finished.
    parser.finish();
    ASSERT_EQ(events, (std::vector<std::string>{"one", "two-a\ntwo-b", "three", "{\"last\":true}"})) << "cut at " << cut;
  }
}

TEST(SseParserTest, stops_when_the_reader_asks) {
  std::vector<std::string> events;
  SseParser parser([&](const std::string& data) {
    events.push_back(data);
    return data != "[DONE]";
  });
  // Returning false from the callback ends the parsing: feed passes the false on, and the event
  // after "[DONE]" is dropped although it was in the same chunk.
  EXPECT_FALSE(parser.feed("data: a\n\ndata: [DONE]\n\ndata: after\n\n"));
  EXPECT_EQ(events, (std::vector<std::string>{"a", "[DONE]"}));
}

}  // namespace
}  // namespace quorvel::services
