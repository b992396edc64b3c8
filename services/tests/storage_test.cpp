// The storage engines side by side: the same stores over SQLite and PostgreSQL give the same
// answers where the two engines' SQL differs (orders of ties, owners that are NULL, "all"
// limits, knowledge search), PostgreSQL migrations are safe for instances starting together and
// a dropped connection heals, and a database made by the previous release opens and upgrades.
#include <sqlite3.h>

#include <barrier>
#include <fstream>
#include <iterator>
#include <thread>

#include "chat/knowledge/knowledge_store.hpp"
#include "storage/postgres.hpp"
#include "storage/record_store.hpp"
#include "storage/schema.hpp"
#include "storage/share_store.hpp"
#include "storage/user_store.hpp"
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

Database must(Result<Database> db) {
  if (!db) throw std::runtime_error(error_text(db.error()));
  auto out = std::move(db.value());
  if (auto migrated = migrate(out); !migrated) throw std::runtime_error(error_text(migrated.error()));
  return out;
}

// A migrated, empty database of the engine.
Database open_engine(Dialect engine, const TempDir& dir) {
  if (engine == Dialect::Sqlite) return must(Database::open((dir.path() / "s.sqlite3").string()));
  const auto url = postgres_test_url();
  if (url.empty()) throw std::runtime_error("this suite needs QUORVEL_TEST_POSTGRES (run it through ctest)");
  return must(Database::connect(url));
}

std::string engine_name(const ::testing::TestParamInfo<Dialect>& info) {
  return info.param == Dialect::Sqlite ? "sqlite" : "postgres";
}

TEST(PostgresPlaceholders, become_dollar_numbers_outside_quotes) {
  const struct {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELECT ?1, ?2", "SELECT $1, $2"},
      {"WHERE a = ?12 AND b = ?3", "WHERE a = $12 AND b = $3"},
      {"VALUES (?, ?, ?5, ?)", "VALUES ($1, $2, $5, $6)"},
      {"SELECT '?1', \"x?\" FROM t WHERE a = ?1", "SELECT '?1', \"x?\" FROM t WHERE a = $1"},
      {"SELECT 'it''s ?', ?1", "SELECT 'it''s ?', $1"},
  };
  for (const auto& c : cases) EXPECT_EQ(postgres_placeholders(c.sql), c.expected) << c.sql;
}

TEST(DatabaseUrl, the_banner_never_shows_a_password) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"postgresql://app:s3cret@db.example:5432/quorvel", "postgresql://app:***@db.example:5432/quorvel"},
      {"postgresql://app@db/quorvel", "postgresql://app@db/quorvel"},
      {"postgresql:///quorvel?host=/run/pg&password=s3cret&user=a", "postgresql:///quorvel?host=/run/pg&password=***&user=a"},
      {"postgres://a:p%40ss@h/d", "postgres://a:***@h/d"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_database_url(c.url), c.shown) << c.url;
}

class EngineTest : public ::testing::TestWithParam<Dialect> {
protected:
  TempDir dir_;
  Database db_ = open_engine(GetParam(), dir_);
  UserStore users_{db_};
  std::int64_t user(const std::string& name) {
    auto id = users_.create(name, "hash", 1);
    EXPECT_TRUE(id) << (id ? "" : error_text(id.error()));
    return id ? id.value() : 0;
  }
};

TEST_P(EngineTest, records_keep_their_order_and_owner) {
  RecordStore records(db_);
  const auto a = user("a");
  const auto b = user("b");
  // Saved in the same millisecond: the later save still lists first.
  ASSERT_TRUE(records.save_session(a, "s1", R"({"id":"s1"})", 1000));
  ASSERT_TRUE(records.save_session(a, "s2", R"({"id":"s2"})", 1000));
  ASSERT_TRUE(records.save_session(a, "s1", R"({"id":"s1","v":2})", 1000));
  ASSERT_TRUE(records.save_session(b, "s1", R"({"id":"b1"})", 5));
  EXPECT_EQ(records.sessions(a).value(), (std::vector<std::string>{R"({"id":"s1","v":2})", R"({"id":"s2"})"}));
  EXPECT_EQ(records.sessions(b).value(), (std::vector<std::string>{R"({"id":"b1"})"}));

  for (const auto* id : {"m1", "m2", "m3"}) ASSERT_TRUE(records.save_message(a, id, "s1", id));
  ASSERT_TRUE(records.save_message(a, "m1", "s1", "m1 edited"));  // keeps its place
  EXPECT_EQ(records.messages(a, "s1").value(), (std::vector<std::string>{"m1 edited", "m2", "m3"}));
  EXPECT_EQ(records.messages(a, "s1", 1, 1).value(), (std::vector<std::string>{"m2"}));
  EXPECT_TRUE(records.messages(b, "s1").value().empty());
  EXPECT_FALSE(records.delete_message(b, "m1").value());
  EXPECT_TRUE(records.delete_session(a, "s1").value());
  EXPECT_TRUE(records.messages(a, "s1").value().empty());
  EXPECT_FALSE(records.delete_session(a, "s1").value());
}

TEST_P(EngineTest, shares_of_the_same_moment_list_newest_first_and_count_once) {
  ShareStore shares(db_);
  const auto a = user("a");
  for (const auto* id : {"x", "y", "z"}) {
    SharedConversation c;
    c.id = id;
    c.title = id;
    c.created_at_ms = 7;
    ASSERT_TRUE(shares.publish(c, "hash"));
  }
  std::vector<std::string> order;
  const auto newest = shares.newest(10);
  for (const auto& c : newest.value()) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<std::string>{"z", "y", "x"}));

  EXPECT_EQ(shares.count_view("x", "viewer-1").value(), 1);
  EXPECT_EQ(shares.count_view("x", "viewer-1").value(), 1);
  EXPECT_EQ(shares.count_view("x", "viewer-2").value(), 2);

  ASSERT_TRUE(shares.set_saved("x", a, true, 1));
  ASSERT_TRUE(shares.set_saved("y", a, true, 1));
  ASSERT_TRUE(shares.set_saved("x", a, true, 9));  // saving again keeps the first date
  order.clear();
  const auto saved = shares.saved_by(a);
  for (const auto& c : saved.value()) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<std::string>{"y", "x"}));

  const auto comment = shares.add_comment("x", a, 0, "好", 3);
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment.value().username, "a");
  EXPECT_GT(comment.value().id, 0);
  EXPECT_TRUE(shares.remove("x").value());
  EXPECT_FALSE(shares.find("x").value().has_value());
  EXPECT_FALSE(shares.remove("x").value());
}

TEST_P(EngineTest, built_in_knowledge_bases_are_one_per_id_and_owned_ones_stay_apart) {
  KnowledgeStore store(db_);
  const auto a = user("a");
  ASSERT_TRUE(store.save_base(std::nullopt, "guide", R"({"name":"Guide"})"));
  ASSERT_TRUE(store.save_base(std::nullopt, "guide", R"({"name":"Guide 2"})"));  // merges, no second row
  ASSERT_TRUE(store.save_base(a, "mine", R"({"name":"Mine"})"));
  EXPECT_EQ(store.save_base(a, "guide", R"({"name":"taken"})").error().kind, ErrorKind::Forbidden);
  const auto listed = store.bases(a).value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_NE(listed[0].find("Mine"), std::string::npos);
  EXPECT_NE(listed[1].find("Guide 2"), std::string::npos);
  EXPECT_TRUE(store.readable_base(a, "guide").value().builtin);
  EXPECT_EQ(store.own_base(a, "guide").error().kind, ErrorKind::Forbidden);

  auto base = store.readable_base(std::nullopt, "guide").value();
  ASSERT_TRUE(store.save_document(base, std::nullopt, "d1", "builtin/guide/a.txt", R"({"name":"a.txt"})", "uploaded"));
  EXPECT_TRUE(store.path_in_use(std::nullopt, "builtin/guide/a.txt").value());
  EXPECT_FALSE(store.path_in_use(a, "builtin/guide/a.txt").value());
}

TEST_P(EngineTest, a_failed_transaction_leaves_nothing_behind) {
  RecordStore records(db_);
  const auto a = user("a");
  auto lock = db_.lock();
  auto failed = in_transaction(db_, [&]() -> Status {
    auto insert = db_.prepare("INSERT INTO sessions (user_id, id, body, updated_at) VALUES (?1, 'kept?', 'x', 1)");
    if (!insert) return insert.error();
    insert.value().bind(1, a);
    if (auto ran = insert.value().run(); !ran) return ran;
    return Error{ErrorKind::Internal, "stop"};
  });
  lock.unlock();
  EXPECT_FALSE(failed);
  EXPECT_TRUE(records.sessions(a).value().empty());
  ASSERT_TRUE(records.save_session(a, "after", "{}", 2));  // the connection is usable again
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Values(Dialect::Sqlite, Dialect::Postgres), engine_name);

// Segments in Chinese and English, several sharing terms so the ranking has work to do.
const char* const kSegments[] = {
    "如何重置密码：在登录页面点击忘记密码，按照邮件中的链接设置新密码。",
    "账户安全：建议定期更换密码，并开启两步验证。",
    "知识库可以上传文档，支持 PDF、Word 和纯文本文件。",
    "上传文档以后，系统会自动切分段落并建立索引。",
    "发票和账单：每月初在设置页面下载上个月的发票。",
    "To reset your password, open the sign-in page and choose Forgot password.",
    "Knowledge bases accept PDF, Word and plain text documents up to 20 MB.",
    "Billing: invoices are issued on the first day of each month.",
    "The password must hold at least eight characters.",
};

std::vector<std::string> search_on(Database& db, const std::vector<std::string>& questions) {
  KnowledgeStore store(db);
  EXPECT_TRUE(store.save_base(std::nullopt, "help", R"({"name":"Help"})"));
  auto base = store.readable_base(std::nullopt, "help").value();
  std::vector<Segment> segments;
  for (const auto* text : kSegments) {
    segments.push_back({static_cast<int>(segments.size()), text, static_cast<int>(count_characters(text))});
  }
  EXPECT_TRUE(store.save_document(base, std::nullopt, "doc", "builtin/help/doc.txt", R"({"name":"doc.txt"})", "uploaded"));
  EXPECT_TRUE(store.replace_segments(store.document(base, "doc").value(), segments, "f", [](int) {}));
  std::vector<std::string> answers;
  for (const auto& question : questions) {
    auto hits = store.search(base.seq, question, 3);
    EXPECT_TRUE(hits) << question;
    std::string positions;
    if (hits) {
      for (const auto& hit : hits.value()) positions += std::to_string(hit.position) + " ";
    }
    answers.push_back(question + " -> " + positions);
  }
  return answers;
}

TEST(KnowledgeSearch, ranks_the_same_on_both_engines_in_chinese_and_english) {
  const std::vector<std::string> questions = {
      "如何重置密码", "上传文档支持哪些格式", "发票", "密码", "reset password", "PDF documents", "Billing invoices",
      "没有相关内容的问题",
  };
  TempDir dir;
  auto sqlite = open_engine(Dialect::Sqlite, dir);
  auto postgres = open_engine(Dialect::Postgres, dir);
  const auto on_sqlite = search_on(sqlite, questions);
  const auto on_postgres = search_on(postgres, questions);
  EXPECT_EQ(on_sqlite, on_postgres);
  // And the answers are the right ones, not merely equal.
  EXPECT_EQ(on_postgres[0].substr(on_postgres[0].find("->")), "-> 0 1 ");
  EXPECT_EQ(on_postgres[2].substr(on_postgres[2].find("->")), "-> 4 ");
  EXPECT_EQ(on_postgres[4].substr(on_postgres[4].find("->")), "-> 5 8 ");
  EXPECT_EQ(on_postgres[7].substr(on_postgres[7].find("->")), "-> ");
}

TEST(PostgresMigrations, instances_starting_together_migrate_once) {
  const auto url = postgres_test_url();
  ASSERT_FALSE(url.empty()) << "this suite needs QUORVEL_TEST_POSTGRES (run it through ctest)";
  std::vector<std::thread> starts;
  std::vector<std::string> failures(4);
  for (std::size_t i = 0; i < failures.size(); ++i) {
    starts.emplace_back([&, i] {
      auto db = Database::connect(url);
      if (!db) return void(failures[i] = error_text(db.error()));
      if (auto migrated = migrate(db.value()); !migrated) failures[i] = error_text(migrated.error());
    });
  }
  for (auto& start : starts) start.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  auto db = must(Database::connect(url));
  auto versions = db.prepare("SELECT COUNT(*), MAX(version) FROM schema_version");
  ASSERT_TRUE(versions);
  ASSERT_TRUE(versions.value().step().value());
  EXPECT_EQ(versions.value().integer(0), 1);
}

TEST(PostgresConcurrency, two_instances_indexing_one_document_leave_one_set_of_segments) {
  const auto url = postgres_test_url();
  ASSERT_FALSE(url.empty());
  auto first = must(Database::connect(url));
  auto second = must(Database::connect(url));
  KnowledgeStore setup(first);
  ASSERT_TRUE(setup.save_base(std::nullopt, "b", R"({"name":"b"})"));
  const auto base = setup.readable_base(std::nullopt, "b").value();
  ASSERT_TRUE(setup.save_document(base, std::nullopt, "d", "p", R"({"name":"d"})", "uploaded"));
  const auto document = setup.document(base, "d").value();
  std::vector<Segment> segments;
  for (int i = 0; i < 50; ++i) segments.push_back({i, "segment " + std::to_string(i), 9});
  // Both replace at the same moment, round after round; after each round one set is left.
  constexpr int kRounds = 8;
  std::barrier together(2);
  std::vector<std::size_t> left(kRounds);
  std::vector<std::thread> indexers;
  for (auto* db : {&first, &second}) {
    indexers.emplace_back([&, db] {
      KnowledgeStore store(*db);
      for (int round = 0; round < kRounds; ++round) {
        together.arrive_and_wait();
        EXPECT_TRUE(store.replace_segments(document, segments, "f", [](int) {}));
        together.arrive_and_wait();
        if (db == &first) left[round] = store.segments(document.seq).value().size();
      }
    });
  }
  for (auto& indexer : indexers) indexer.join();
  for (const auto count : left) EXPECT_EQ(count, segments.size());
}

TEST(PostgresConnection, a_connection_the_server_dropped_is_opened_again) {
  const auto url = postgres_test_url();
  ASSERT_FALSE(url.empty());
  auto db = must(Database::connect(url));
  auto admin = must(Database::connect(url));
  UserStore users(db);
  ASSERT_TRUE(users.create("before", "h", 1));
  auto pid = db.prepare("SELECT pg_backend_pid()");
  ASSERT_TRUE(pid && pid.value().step().value());
  auto kill = admin.prepare("SELECT pg_terminate_backend(?1::int)");
  ASSERT_TRUE(kill);
  kill.value().bind(1, pid.value().integer(0));
  ASSERT_TRUE(kill.value().step());
  // The statement that finds the connection gone fails; the next one runs on a new connection.
  (void)users.find("before");
  auto found = users.find("before");
  ASSERT_TRUE(found) << error_text(found.error());
  EXPECT_TRUE(found.value().has_value());
}

// A desktop updated in place: the file the previous release wrote (see
// fixtures/storage/make_release_db.cpp) is migrated at start and everything in it still reads,
// through the same requests the front end makes.
TEST(ReleaseDatabase, a_desktop_database_of_the_previous_release_opens_with_everything_in_it) {
  TempDir data;
  std::filesystem::copy_file(fixture("storage/release.sqlite3"), data.path() / "services.sqlite3");
  auto settings = test_settings(data.path());
  settings.database_url.clear();  // the desktop keeps SQLite
  TestServices services(settings);
  auto login = services.request("POST", "/sys/login", Json{{"username", "alice"}, {"password", "release-pass1"}}.dump());
  ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "no answer");
  const auto token = json_of(login)["result"]["token"].get<std::string>();
  auto read = [&](const std::string& path) {
    auto answer = services.request("GET", path, "", token);
    EXPECT_TRUE(answer && answer->status == 200) << path << ": " << (answer ? answer->body : "no answer");
    return json_of(answer);
  };
  auto ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.value("id", ""));
    return out;
  };
  EXPECT_EQ(ids(read("/api/chat/data/getChatSessions")["result"]), (std::vector<std::string>{"s2", "s1"}));
  EXPECT_EQ(ids(read("/api/chat/data/getChatMessages/s1")["result"]), (std::vector<std::string>{"m1", "m2", "m3"}));
  EXPECT_EQ(ids(read("/api/chat/data/agents")["result"]), (std::vector<std::string>{"a1"}));
  const auto share = read("/public/share/conversations/release-share");
  EXPECT_EQ(share.dump().find("发布前的分享") != std::string::npos, true) << share.dump();
  const auto comments = read("/public/share/conversations/release-share/comments");
  ASSERT_EQ(comments.size(), 1u) << comments.dump();
  EXPECT_EQ(comments[0]["content"], "很好的回答");
  const auto segments = read("/api/document/listSegments/d1")["result"];
  ASSERT_EQ(segments.size(), 2u) << segments.dump();
  EXPECT_EQ(segments[1]["content"], "Expense reports are due by the fifth of each month.");

  // New writes land beside the old rows, and the trigram index still finds what it held.
  auto saved = services.request("POST", "/api/chat/data/saveChatMessage",
                                Json{{"id", "m4"}, {"sessionId", "s1"}, {"role", "user"}, {"content", "新的"}}.dump(), token);
  ASSERT_TRUE(saved && saved->status == 200) << (saved ? saved->body : "no answer");
  EXPECT_EQ(ids(read("/api/chat/data/getChatMessages/s1")["result"]), (std::vector<std::string>{"m1", "m2", "m3", "m4"}));
  auto file = must(Database::open((data.path() / "services.sqlite3").string()));
  KnowledgeStore store(file);
  const auto base = store.readable_base(1, "kb1");
  ASSERT_TRUE(base);
  const auto hits = store.search(base.value().seq, "年假申请", 3);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits.value().size(), 1u);
  EXPECT_EQ(hits.value()[0].position, 0);
}

}  // namespace
}  // namespace quorvel::services::testing
