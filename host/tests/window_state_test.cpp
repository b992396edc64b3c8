/*
 * Checks what is remembered about a window between two runs, by feeding reports to a
 * WindowStateKeeper and reading back the file it writes. The usual path is load(), then track()
 * for each report, then save(), after which a second keeper loads the file as the next start
 * would. The main rule under test is that a maximised or fullscreen window keeps its normal size
 * in width and height and its normal position in prev_x and prev_y.
 */
#include "window_state.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;

class window_state_file_test : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs apart; remove_all then clears what an
    // earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("quorvel-window-state-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // The config folder is not created here, so save() has to make it.
    file_ = dir_ / "config" / ".window-state";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& text) {
    fs::create_directories(file_.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a keeper loads it.
    std::ofstream(file_, std::ios::binary) << text;
  }
  std::string read() {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // What the next start reads for "main".
  std::optional<WindowState> saved_for_next_start() {
    WindowStateKeeper next(file_);
    next.load();
    return next.saved("main");
  }
  fs::path dir_, file_;
};

// The two position pairs differ, so a mix-up of x, y with prev_x, prev_y would show.
const WindowState kMoved{1024, 700, 130, 90, 120, 80, false, true, true, false};

TEST_F(window_state_file_test, round_trips_every_value) {
  // The second window has a negative x, as on a monitor to the left of the main one, which must
  // survive the round trip.
  const WindowStates states{{"main", kMoved}, {"other", {300, 200, -1900, 10, -1900, 10, true, true, false, true}}};
  const auto decoded = decode_window_states(encode_window_states(states));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, states);
}

TEST_F(window_state_file_test, missing_file_leaves_nothing_to_restore) {
  WindowStateKeeper keeper(file_);
  keeper.load();
  EXPECT_FALSE(keeper.saved("main"));
}

TEST_F(window_state_file_test, corrupt_or_truncated_files_are_ignored_and_rewritten) {
  const std::string good = encode_window_states({{"main", kMoved}});
  // The explicit length of 9 keeps the leading zero byte, at which a C string would end. The last
  // two texts are complete entries with a single bad width, one negative and one given as text,
  // and that is enough to reject the entry.
  for (const std::string& bad : {std::string("\x00\x01garbage", 9), good.substr(0, good.size() / 2),
                                 std::string("[]"), std::string("{\"main\": 5}"),
                                 std::string("{\"main\": {\"width\": 800}}"),
                                 std::string(R"({"main":{"width":-5,"height":600,"x":0,"y":0,"prev_x":0,"prev_y":0,)"
                                             R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false}})"),
                                 std::string(R"({"main":{"width":"800","height":600,"x":0,"y":0,"prev_x":0,"prev_y":0,)"
                                             R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false}})")}) {
    write(bad);
    WindowStateKeeper keeper(file_);
    keeper.load();
    EXPECT_FALSE(keeper.saved("main")) << bad;
    // A bad file must not disable the keeper: the next report and save have to replace it with a
    // readable one.
    keeper.track("main", 5, 6, 960, 600, false, false, true, true);
    EXPECT_EQ(keeper.save(), std::nullopt);
    const auto rewritten = decode_window_states(read());
    ASSERT_TRUE(rewritten) << read();
    EXPECT_EQ(rewritten->at("main").x, 5);
  }
}

TEST_F(window_state_file_test, maximised_window_keeps_its_normal_size_and_position) {
  WindowStateKeeper keeper(file_);
  keeper.load();
  // track() takes the position before the size, while WindowState starts with the size.
  keeper.track("main", 200, 150, 1000, 650, false, false, true, true);
  // Maximised on a second monitor at x = 1920.
  keeper.track("main", 1920, 0, 1920, 1080, true, false, true, true);
  ASSERT_EQ(keeper.save(), std::nullopt);
  const auto s = saved_for_next_start();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->maximized);
  EXPECT_EQ(s->width, 1000);
  EXPECT_EQ(s->height, 650);
  EXPECT_EQ(s->x, 1920);
  EXPECT_EQ(s->prev_x, 200);
  EXPECT_EQ(s->prev_y, 150);
}

// Window systems may deliver the maximised or fullscreen geometry before the state change;
// neither order may store the monitor's size as the size to return to.
TEST_F(window_state_file_test, state_change_after_its_geometry_keeps_the_normal_size) {
  struct Case {
    const char* name;
    bool maximized, fullscreen;
    bool geometry_first;
  };
  for (const Case& c : {Case{"maximised, geometry first", true, false, true},
                        Case{"maximised, state first", true, false, false},
                        Case{"fullscreen, geometry first", false, true, true},
                        Case{"fullscreen, state first", false, true, false}}) {
    SCOPED_TRACE(c.name);
    // Each case starts without a file, so the previous case cannot supply the expected values.
    std::filesystem::remove(file_);
    WindowStateKeeper keeper(file_);
    keeper.load();
    keeper.track("main", 100, 80, 960, 600, false, false, true, true);
    // A second normal report, so that the size to keep is the latest one, 900 x 560, and not the
    // first.
    keeper.track("main", 120, 90, 900, 560, false, false, true, true);
    // At this point the report looks like an ordinary resize to 1600 x 1000. Only the next one,
    // with the same geometry and the flag set, shows that it was not, and the keeper must then go
    // back to 900 x 560 at 120, 90.
    if (c.geometry_first) keeper.track("main", 0, 0, 1600, 1000, false, false, true, true);
    keeper.track("main", 0, 0, 1600, 1000, c.maximized, c.fullscreen, true, true);
    ASSERT_EQ(keeper.save(), std::nullopt);
    const auto s = saved_for_next_start();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->maximized, c.maximized);
    EXPECT_EQ(s->fullscreen, c.fullscreen);
    EXPECT_EQ(s->width, 900);
    EXPECT_EQ(s->height, 560);
    EXPECT_EQ(s->prev_x, 120);
    EXPECT_EQ(s->prev_y, 90);
  }
}

// Under load, or with a window manager that maximises new windows, the first report may
// already be the maximised one; the size to return to is then the size the window opened at.
TEST_F(window_state_file_test, window_maximised_before_its_first_normal_report_keeps_its_opening_size) {
  WindowStateKeeper keeper(file_);
  keeper.load();
  // Without this call the keeper would know no size but the maximised 1600 x 1000.
  keeper.opened("main", 960, 600);
  keeper.track("main", 0, 0, 1600, 1000, true, false, true, true);
  ASSERT_EQ(keeper.save(), std::nullopt);
  const auto s = saved_for_next_start();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->maximized);
  EXPECT_EQ(s->width, 960);
  EXPECT_EQ(s->height, 600);
}

TEST_F(window_state_file_test, save_mask_takes_only_the_named_aspects) {
  write(encode_window_states({{"main", kMoved}}));
  WindowStateKeeper keeper(file_);
  keeper.load();
  keeper.track("main", 5, 5, 800, 500, false, false, true, false);
  // Merges only the size into the entry loaded from the file: the width becomes 800 while x stays
  // 130, although track() reported 5.
  ASSERT_EQ(keeper.save(kStateSize), std::nullopt);
  WindowStateKeeper next(file_);
  next.load();
  const auto s = next.saved("main");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 800);
  EXPECT_EQ(s->x, kMoved.x);             // position not in the mask
  EXPECT_EQ(s->decorated, kMoved.decorated);
}

// 63 has the lowest six bits set and is the largest mask accepted. The mask is checked before
// anything is written, so the file appears only with the last call.
TEST_F(window_state_file_test, mask_of_64_or_more_is_refused_and_writes_nothing) {
  WindowStateKeeper keeper(file_);
  keeper.track("main", 1, 2, 800, 500, false, false, true, true);
  EXPECT_EQ(keeper.save(64), "Invalid state flags bits: 64");
  EXPECT_EQ(keeper.save(1000), "Invalid state flags bits: 1000");
  EXPECT_EQ(keeper.save(-1), "Invalid state flags bits: -1");
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(keeper.save(63), std::nullopt);
  EXPECT_TRUE(fs::exists(file_));
}

TEST_F(window_state_file_test, unwritable_folder_is_an_error_value) {
  // Makes the state file's path a regular file, so no folder can be created below it. This fails
  // even for root, whom permission bits would not stop.
  write("x");
  WindowStateKeeper keeper(file_ / "below-a-file" / ".window-state");
  keeper.track("main", 1, 2, 800, 500, false, false, true, true);
  EXPECT_NE(keeper.save(), std::nullopt);
}

}  // namespace
}  // namespace quorvel::app
