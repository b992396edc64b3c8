// Chat completions with the offline responder: event framing, both body shapes, the title and
// summary prompts, and every test switch.
#include <thread>

#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

// The stream path and the invoke path. Both accept either body shape, and the `stream` flag in the
// body decides whether the reply comes as events.
const std::string kStream = "/public/chat/gpt/v1/chat/completions";
const std::string kInvoke = "/public/chat/gpt/invoke/v1/chat/completions";

// The longer body shape, with a provider and a system message first. The user's question is
// therefore messages[1], which the picture test relies on. `stream` starts as true, so tests that
// want one JSON answer switch it off.
Json lang_chain_body(const std::string& question, const std::string& model = "qwen-turbo") {
  // The JSON library turns a brace list into an object when every entry is a pair starting with a
  // string, and into an array otherwise. That is why each message has its own pair of braces
  // inside the list.
  return {{"messages", {{{"role", "system"}, {"content", "be brief"}}, {{"role", "user"}, {"content", question}}}},
          {"stream", true},
          {"model", model},
          {"temperature", 0.5},
          {"presence_penalty", 0},
          {"frequency_penalty", 0},
          {"top_p", 1},
          {"provider", "LangChain"}};
}

// The shorter shape: no system message and no provider. The caller chooses whether to stream.
Json gpt_body(const std::string& question, bool stream) {
  return {{"messages", {{{"role", "user"}, {"content", question}}}},
          {"stream", stream},
          {"model", "gpt-4o-mini"},
          {"temperature", 0.5},
          {"presence_penalty", 0},
          {"frequency_penalty", 0},
          {"top_p", 1}};
}

// What read_events found in one reply body. The two content strings are gathered separately so
// that a test can compare the top-level text with the one inside `choices`.
struct Events {
  std::vector<Json> json;       // events whose data is JSON, in order
  std::size_t not_json = 0;     // events whose data is neither JSON nor [DONE]
  bool done = false;            // the last event was [DONE]
  std::string content;          // `content` of every JSON event joined
  std::string choices_content;  // choices[0].delta.content joined
};

// Sorts the events of a body into JSON, unreadable data and the end marker, and joins the text
// pieces in order. It accepts a body that was cut short, so the failure tests can count what
// arrived before the break.
Events read_events(const std::string& body) {
  Events events;
  for (const auto& data : event_data(body)) {
    // Set anew for each event, so it ends up true only if the marker came last. Anything after
    // [DONE] turns it back to false, and a body without events leaves it false.
    events.done = data == "[DONE]";
    if (events.done) continue;
    // The third argument turns exceptions off: bad data gives a discarded value, which is counted
    // below instead of ending the test.
    auto parsed = Json::parse(data, nullptr, false);
    if (parsed.is_discarded()) {
      ++events.not_json;
      continue;
    }
    events.content += parsed.value("content", "");
    // On a non-const value these lookups create what is absent as null, so an event without
    // choices simply has no delta content. The reference points into `parsed` and must not be used
    // after the move below.
    const auto& delta = parsed["choices"][0]["delta"];
    if (delta.contains("content")) events.choices_content += delta["content"].get<std::string>();
    events.json.push_back(std::move(parsed));
  }
  return events;
}

class CompletionsTest : public ServicesTest {};

// Checks the framing on the raw body first and the parsed events after. The 14 characters compared
// at the end are "data: [DONE]" (12) and the two line breaks that close the block.
TEST_F(CompletionsTest, streamed_reply_is_framed_as_events_ending_with_done) {
  const auto reply = services_.stream(kStream, lang_chain_body("How do I sort a list?").dump());
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type.rfind("text/event-stream", 0), 0u) << reply.content_type;
  EXPECT_FALSE(reply.broken);
  // Every block is one "data:" line followed by a blank line.
  EXPECT_EQ(reply.body.substr(reply.body.size() - 14), "data: [DONE]\n\n");
  const auto events = read_events(reply.body);
  EXPECT_TRUE(events.done);
  EXPECT_EQ(events.not_json, 0u);
  // Shows that the text was sent in many pieces and not as one large event.
  EXPECT_GT(events.json.size(), 10u);
  // Each piece carries its text twice, at the top level and in choices[0].delta, and readers of
  // either must get the same reply.
  EXPECT_EQ(events.content, events.choices_content);
  // The offline reply repeats the question, the model and the temperature and includes a code
  // sample, so these lines also show that the request's fields reached the responder.
  EXPECT_NE(events.content.find("How do I sort a list?"), std::string::npos);
  EXPECT_NE(events.content.find("```python"), std::string::npos);
  EXPECT_NE(events.content.find("qwen-turbo"), std::string::npos);
  EXPECT_NE(events.content.find("0.5"), std::string::npos);
}

// Browsers accept brotli and gzip; a compressed event stream would arrive in late bursts.
TEST_F(CompletionsTest, event_streams_are_never_compressed_even_when_the_client_accepts_it) {
  // Runs an ordinary stream and one that breaks after two events, since a reply that fails must go
  // out uncompressed as well.
  for (const auto* mode : {"", "fail:2"}) {
    SCOPED_TRACE(mode);
    httplib::Headers headers{{"Accept-Encoding", "br, gzip, deflate"}};
    // The ordinary case sends no switch header at all, rather than an empty one.
    if (*mode != '\0') headers.emplace("X-Quorvel-Test-Mode", mode);
    const auto reply = services_.stream(kStream, lang_chain_body("compress me").dump(), headers);
    EXPECT_EQ(reply.content_encoding, "");
    // Looks at the raw bytes: a compressed body would not begin with readable event text.
    EXPECT_EQ(reply.body.rfind("data: {", 0), 0u);
    EXPECT_FALSE(read_events(reply.body).json.empty());
  }
}

// Asks the same question twice and compares the joined text, not the raw bodies, so other fields
// of the events may differ between the two. The word looked for is Chinese, as the question is.
TEST_F(CompletionsTest, the_offline_reply_is_deterministic_and_follows_the_language) {
  const auto once = read_events(services_.stream(kStream, lang_chain_body("今天天气怎么样").dump()).body).content;
  const auto twice = read_events(services_.stream(kStream, lang_chain_body("今天天气怎么样").dump()).body).content;
  EXPECT_EQ(once, twice);
  EXPECT_NE(once.find("离线"), std::string::npos);
}

// The table covers replies that are not streamed, where one JSON document holds the text both at
// the top level and in choices[0].message. A streamed reply to the shorter body is checked after
// the loop.
TEST_F(CompletionsTest, both_paths_answer_both_body_shapes) {
  const struct {
    const char* what;
    std::string path;
    Json body;
  } cases[] = {
      {"GPT body, not streamed, on the stream path", kStream, gpt_body("hello there", false)},
      {"GPT body on the invoke path", kInvoke, gpt_body("hello there", false)},
      {"LangChain body with tools on the invoke path",
       kInvoke,
       [] {
         // lang_chain_body asks for a stream, so this case switches it off and adds an empty tools
         // list, which must be accepted.
         auto b = lang_chain_body("hello there");
         b["stream"] = false;
         b["tools"] = Json::array();
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = services_.request("POST", c.path, c.body.dump());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type").rfind("application/json", 0), 0u);
    const auto body = json_of(answer);
    const auto content = body["content"].get<std::string>();
    EXPECT_NE(content.find("hello there"), std::string::npos);
    EXPECT_EQ(body["choices"][0]["message"]["content"], content);
    EXPECT_EQ(body["choices"][0]["message"]["role"], "assistant");
  }
  const auto streamed = read_events(services_.stream(kStream, gpt_body("hello there", true).dump()).body);
  EXPECT_TRUE(streamed.done);
  EXPECT_NE(streamed.choices_content.find("hello there"), std::string::npos);
}

// The title is made from the user's first question, not from the earlier reply or the prompt that
// asks for it. The first case keeps five characters, three Chinese and two Latin; the English one
// keeps four words and capitalises them; a question of nothing but punctuation falls back to the
// title for small talk.
TEST_F(CompletionsTest, title_prompt_gets_a_short_title_without_punctuation) {
  const struct {
    std::string question;
    std::string prompt;
    std::string title;
  } cases[] = {
      {"如何用Python读取CSV文件？", "使用四到五个字直接返回这句话的简要主题，不要解释、不要标点、不要语气词、不要多余文本，不要加粗，如果没有主题，请直接返回“闲聊”",
       "如何用Py"},
      {"how do I read a csv file in python?",
       "Please generate a four to five word title summarizing our conversation without any lead-in, punctuation, "
       "quotation marks, periods, symbols, bold text, or additional text. Remove enclosing quotation marks.",
       "How Do I Read"},
      {"？！", "使用四到五个字直接返回这句话的简要主题，不要解释", "闲聊"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    Json body = lang_chain_body(c.question);
    body["stream"] = false;
    // Puts a finished exchange before the title prompt, so the conversation reads system,
    // question, reply, prompt.
    body["messages"].push_back({{"role", "assistant"}, {"content", "an earlier reply"}});
    body["messages"].push_back({{"role", "user"}, {"content", c.prompt}});
    EXPECT_EQ(json_of(services_.request("POST", kInvoke, body.dump()))["content"], c.title);
  }
}

// Here the prompt arrives as a system message at the end of the conversation, unlike the title
// prompt, which is a user message. The summary must still contain the user's question.
TEST_F(CompletionsTest, summary_prompt_gets_a_short_summary) {
  Json body = lang_chain_body("请介绍一下快速排序");
  body["messages"].push_back({{"role", "assistant"}, {"content", "快速排序是一种分治算法……"}});
  body["messages"].push_back({{"role", "system"}, {"content", "简要总结一下对话内容，用作后续的上下文提示 prompt，控制在 200 字以内"}});
  const auto events = read_events(services_.stream(kStream, body.dump()).body);
  EXPECT_TRUE(events.done);
  EXPECT_NE(events.content.find("请介绍一下快速排序"), std::string::npos);
  // size() counts bytes, and a common Chinese character takes three in UTF-8, so 200 of them make
  // 600.
  EXPECT_LT(events.content.size(), 600u);  // well under 200 Chinese characters
}

// Ten tokens may give at most 40 bytes, four for each token. The reply must still hold some text
// and end with [DONE], so a shortened reply is a complete one to the client.
TEST_F(CompletionsTest, max_tokens_shortens_the_reply) {
  auto body = lang_chain_body("Tell me about sorting");
  body["max_tokens"] = 10;
  const auto events = read_events(services_.stream(kStream, body.dump()).body);
  EXPECT_TRUE(events.done);
  EXPECT_LE(events.content.size(), 40u);
  EXPECT_FALSE(events.content.empty());
}

// Sends the same body under each switch in turn, so the differences between the replies come from
// the header alone.
TEST_F(CompletionsTest, test_switches_produce_each_failure_the_front_end_must_handle) {
  const auto body = lang_chain_body("switch me").dump();
  // The long default timeout keeps the client from giving up first. Only the stall case passes a
  // shorter one.
  const auto with = [&](const std::string& mode, int timeout_ms = 30'000) {
    return services_.stream(kStream, body, {{"X-Quorvel-Test-Mode", mode}}, timeout_ms);
  };

  const auto slow = with("slow:20");
  EXPECT_TRUE(read_events(slow.body).done);
  EXPECT_NE(read_events(slow.body).content.find("switch me"), std::string::npos);

  const auto stalled = with("stall:3000", 300);  // the client gives up before any header
  EXPECT_TRUE(stalled.broken);
  // Status 0 means that no response line was received, which tells this case from a reply that
  // broke after it had begun.
  EXPECT_EQ(stalled.status, 0);

  const auto failed = with("fail:2");
  // The 200 went out before the break, so the status cannot report it. What shows the failure is
  // the broken connection and the absence of [DONE] after the two events.
  EXPECT_EQ(failed.status, 200);
  EXPECT_TRUE(failed.broken);
  EXPECT_EQ(read_events(failed.body).json.size(), 2u);
  EXPECT_FALSE(read_events(failed.body).done);

  const auto unauthorized = with("unauthorized");
  EXPECT_EQ(unauthorized.status, 401);
  EXPECT_EQ(unauthorized.content_type.rfind("application/json", 0), 0u);
  // The code is repeated in the body, so a front end that reads only the JSON sees the refusal
  // too.
  EXPECT_EQ(Json::parse(unauthorized.body)["code"], 401);

  const auto plain = with("plain");
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.content_type.rfind("text/plain", 0), 0u);
  EXPECT_NE(plain.body.find("switch me"), std::string::npos);
  EXPECT_EQ(plain.body.find("data:"), std::string::npos);

  // Unreadable events are mixed in with good ones: a client that skips them still gets the full
  // text and the end marker.
  const auto bad_json = read_events(with("bad-json").body);
  EXPECT_GT(bad_json.not_json, 0u);
  EXPECT_TRUE(bad_json.done);
  EXPECT_NE(bad_json.content.find("switch me"), std::string::npos);

  const auto empty = with("empty");
  // The stream ends properly but carries no text, so a client cannot take [DONE] as proof that
  // there was an answer.
  EXPECT_EQ(event_data(empty.body).back(), "[DONE]");
  EXPECT_TRUE(read_events(empty.body).content.empty());

  // A switch name that is not known is refused, so a mistyped one cannot pass for an ordinary
  // reply.
  const auto unknown = with("explode");
  EXPECT_EQ(unknown.status, 400);
}

// The model name is "quorvel-test-" followed by the switch, so a test that cannot set headers can
// still choose one.
TEST_F(CompletionsTest, a_test_switch_can_also_be_chosen_by_model_name) {
  const auto reply = services_.stream(kStream, lang_chain_body("x", "quorvel-test-unauthorized").dump());
  EXPECT_EQ(reply.status, 401);
  const auto plain = services_.stream(kStream, lang_chain_body("by model", "quorvel-test-plain").dump());
  EXPECT_EQ(plain.content_type.rfind("text/plain", 0), 0u);
}

// Builds its own services, because the shared fixture runs with the switches on. `data` is
// declared first and so outlives the services that use its folder.
TEST(CompletionsOutsideTests, test_switches_are_refused_unless_the_services_were_started_for_tests) {
  TempDir data;
  auto settings = test_settings(data.path());
  settings.test_switches = false;
  TestServices services(settings);
  const struct {
    const char* what;
    std::string model;
    httplib::Headers headers;
  } cases[] = {
      {"a stall by model name", "quorvel-test-stall:999999999", {}},
      {"a stall by header", "qwen-turbo", {{"X-Quorvel-Test-Mode", "stall:999999999"}}},
      {"a break by model name", "quorvel-test-fail:1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The 5 second limit ends the request if a stall is carried out after all, and the status
    // check then fails instead of the test hanging.
    const auto reply = services.stream(kStream, lang_chain_body("hi", c.model).dump(), c.headers, 5'000);
    EXPECT_EQ(reply.status, 400);
    EXPECT_NE(reply.body.find("started for tests"), std::string::npos) << reply.body;
  }
  // Turning the switches off must leave ordinary requests working.
  const auto ordinary = services.stream(kStream, lang_chain_body("still answered").dump());
  EXPECT_TRUE(read_events(ordinary.body).done);
}

// Sends as many stalling replies as there are threads. With 16, eight may stall and the other
// eight must be refused straight away, which leaves connections free for the sign-up made in the
// meantime.
TEST_F(CompletionsTest, stalled_replies_beyond_their_share_are_refused_and_sign_in_still_answers) {
  // The test services serve 16 connections at once; replies may take half of them.
  const auto threads = services_.settings().threads;
  std::vector<std::thread> stalls;
  // Sized before the threads start and not resized, so each one writes to its own slot without a
  // lock.
  std::vector<StreamReply> replies(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    stalls.emplace_back([&, i] {
      // The client waits 8 seconds, longer than the stall, so an accepted reply is not cut off by
      // its own timeout.
      replies[i] = services_.stream(kStream, lang_chain_body("wait").dump(), {{"X-Quorvel-Test-Mode", "stall:4000"}}, 8'000);
    });
  }
  // Gives the requests time to arrive and take up their share before the sign-up is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto client = services_.chat();
  // The sign-up starts about 0.5 seconds in and may take 3, so it must be answered before the 4
  // second stalls end. A longer limit would let it pass by waiting for them.
  client.set_read_timeout(std::chrono::seconds(3));
  const auto registered =
      client.Post("/quorvel/sys/user/register", R"({"username":"eve","password":"password1"})", "application/json");
  ASSERT_TRUE(registered) << "sign-up was not answered while replies stalled";
  EXPECT_EQ(registered->status, 200);
  for (auto& stall : stalls) stall.join();
  std::size_t refused = 0;
  for (const auto& reply : replies) {
    if (reply.status != 503) continue;
    ++refused;
    // The refusal names the limit, which is 8 for 16 threads.
    EXPECT_NE(reply.body.find("at most " + std::to_string(threads / 2) + " replies"), std::string::npos) << reply.body;
  }
  // An exact count: fewer refusals would mean that replies took more than their half, and more
  // would mean that the half was not fully used.
  EXPECT_EQ(refused, threads - threads / 2);
}

// Each body breaks one rule and is otherwise acceptable, so the 400 can be put down to that rule.
// Several ask for the stream path without a `stream` field, and the refusal must still be an
// ordinary error answer.
TEST_F(CompletionsTest, malformed_requests_are_refused_before_anything_streams) {
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"not JSON", "data please"},
      {"no messages", R"({"model":"qwen-turbo","stream":true})"},
      {"messages not a list", R"({"messages":"hi","model":"qwen-turbo"})"},
      {"empty messages", R"({"messages":[],"model":"qwen-turbo"})"},
      {"message without role", R"({"messages":[{"content":"hi"}],"model":"qwen-turbo"})"},
      {"content of the wrong type", R"({"messages":[{"role":"user","content":5}],"model":"qwen-turbo"})"},
      {"no model", R"({"messages":[{"role":"user","content":"hi"}]})"},
      {"stream not a flag", R"({"messages":[{"role":"user","content":"hi"}],"model":"m","stream":"yes"})"},
      {"temperature out of range", R"({"messages":[{"role":"user","content":"hi"}],"model":"m","temperature":3})"},
      {"top_p of the wrong type", R"({"messages":[{"role":"user","content":"hi"}],"model":"m","top_p":"1"})"},
      {"max_tokens not whole", R"({"messages":[{"role":"user","content":"hi"}],"model":"m","max_tokens":1.5})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_error(services_.request("POST", kStream, c.body), 400);
  }
}

TEST_F(CompletionsTest, pictures_in_a_message_are_skipped_and_its_text_is_used) {
  Json body = lang_chain_body("");
  // Index 1 is the user's message, after the system one. Its content becomes a list of parts, as
  // clients send it when a picture is attached.
  body["messages"][1]["content"] = Json::array(
      {{{"type", "text"}, {"text", "what is in this picture"}},
       {{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64,AAAA"}}}}});
  const auto events = read_events(services_.stream(kStream, body.dump()).body);
  EXPECT_NE(events.content.find("what is in this picture"), std::string::npos);
  // "base64" occurs only in the picture's address, so finding it would mean that the picture had
  // been taken for text.
  EXPECT_EQ(events.content.find("base64"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::services::testing

namespace quorvel::services::testing {
namespace {

// Many replies started in the same instant: every connection is accepted and every reply
// completes (the listener's accept queue once held only 5 and reset the rest).
TEST(ConcurrentCompletionsTest, many_replies_started_at_once_all_complete) {
  TempDir data;
  auto settings = test_settings(data.path());
  // Half of 320 is 160, so the limit on replies does not refuse any of the 150 started here.
  settings.threads = 320;  // replies may take half: all 150 fit
  settings.offline_pace = std::chrono::milliseconds(5);
  TestServices services(settings);
  constexpr int kStreams = 150;
  std::vector<StreamReply> replies(kStreams);
  std::vector<std::thread> threads;
  // Holds the threads back until all of them exist. Otherwise the first requests could be finished
  // before the last thread had started.
  std::atomic<bool> go{false};
  for (auto& reply : replies) {
    // `out` gives each thread the address of its own slot. The vector is not resized while they
    // run, so the addresses stay valid.
    threads.emplace_back([&, out = &reply] {
      while (!go) std::this_thread::yield();
      *out = services.stream(kStream, lang_chain_body("at once").dump());
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();
  int complete = 0;
  // The && binds tighter than the ?:, so a reply counts as 1 only if the connection held and its
  // last event was [DONE].
  for (const auto& reply : replies) complete += !reply.broken && read_events(reply.body).done ? 1 : 0;
  EXPECT_EQ(complete, kStreams);
}

}  // namespace
}  // namespace quorvel::services::testing
