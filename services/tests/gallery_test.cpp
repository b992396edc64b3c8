// The editor's picture gallery: every category lists pictures the object store serves, and
// search finds them by title and keyword.
#include <set>

#include "chat/gallery/gallery.hpp"
#include "support/test_services.hpp"

namespace quorvel::services::testing {
namespace {

// Twenty categories with at least three pictures each account for the 60 titles required below, so
// a change to this list moves that number too.
const std::vector<std::string> kCategories{
    "ancient_bg", "hanfu", "game", "food", "anime", "aigc", "little", "acg", "animal", "star",
    "love", "girl", "tech", "ink", "ink_transparent", "color", "plant", "transportation", "ancient_avatar", "other"};

// Starts its own services instead of using ServicesTest, because the settings must point at the
// real seed pictures before the start.
class GalleryTest : public ::testing::Test {
protected:
  static Settings with_real_pictures(const std::filesystem::path& dir) {
    auto settings = test_settings(dir);
    settings.seed_dir = fixture("../../seed/object-store").string();
    settings.gallery_file = fixture("../../seed/gallery.json").string();
    return settings;
  }
  // Must stay declared before services_: the folder has to exist when the services start, and is
  // removed only after they have stopped.
  TempDir data_;
  TestServices services_{with_real_pictures(data_.path())};
};

TEST_F(GalleryTest, every_category_lists_a_handful_of_pictures_with_their_thumbnails_served) {
  std::set<std::string> titles;
  for (const auto& category : kCategories) {
    SCOPED_TRACE(category);
    auto r = services_.request("POST", "/public/gallery/listImages", Json{{"category", category}}.dump());
    ASSERT_TRUE(r);
    const auto records = json_of(r)["result"]["records"];
    ASSERT_GE(records.size(), 3u);
    for (const auto& record : records) {
      EXPECT_EQ(record["category"], category);
      titles.insert(record["title"].get<std::string>());
      for (const char* field : {"thumb", "path"}) {
        // Records hold paths without a leading slash, which the request needs.
        const auto path = std::string("/").append(record[field].get<std::string>());
        auto picture = services_.object_store().Get(path);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->status, 200) << record[field];
        // Skips the first byte of the PNG signature, which is not a letter, and compares the three
        // that are.
        EXPECT_EQ(picture->body.substr(1, 3), "PNG");
      }
    }
  }
  EXPECT_GE(titles.size(), 60u);  // titles tell the pictures apart
  auto unknown = services_.request("POST", "/public/gallery/listImages", R"({"category":"nothing"})");
  // An unknown category is an empty list, while a request without any category is an error.
  EXPECT_EQ(json_of(unknown)["result"]["records"], Json::array());
  expect_error(services_.request("POST", "/public/gallery/listImages", "{}"), 400);
}

TEST_F(GalleryTest, search_matches_titles_and_keywords_in_either_language_and_needs_every_term) {
  struct Case {
    const char* keyword;
    std::size_t at_least;
    const char* category;  // every hit lies here; empty when hits may lie anywhere
  };
  // "汽车 red" mixes both languages and needs both terms to match. A keyword of only spaces finds
  // nothing rather than everything.
  for (const auto& c : {Case{"猫", 4, "animal"}, Case{"CAT", 3, "animal"}, Case{"汽车 red", 1, "transportation"},
                        Case{"汉服", 4, "hanfu"}, Case{"zebra", 0, ""}, Case{"   ", 0, ""}}) {
    SCOPED_TRACE(c.keyword);
    auto r = services_.request("POST", "/public/gallery/searchMedia", Json{{"keyword", c.keyword}}.dump());
    const auto found = json_of(r)["result"];
    ASSERT_TRUE(found.is_array());
    EXPECT_GE(found.size(), c.at_least);
    // A minimum of 0 stands for exactly none, which the comparison above could not check.
    if (c.at_least == 0) {
      EXPECT_TRUE(found.empty());
    }
    for (const auto& record : found) {
      if (*c.category) {
        EXPECT_EQ(record["category"], c.category);
      }
    }
  }
}

}  // namespace
}  // namespace quorvel::services::testing
