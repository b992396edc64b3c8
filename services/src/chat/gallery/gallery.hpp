// The picture gallery of the image editor: records of the pictures seeded into the object
// store (services/seed/gallery.json, drawn by services/seed/make-gallery.mjs), listed by
// category and searched by title and keywords.
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace quorvel::services {

struct GalleryRecord {
  std::string id;
  std::string category;
  std::string title;
  std::vector<std::string> keywords;
  std::string path;   // object-store path of the picture
  std::string thumb;  // object-store path of its small version
};

class Gallery {
public:
  static Result<Gallery> parse(std::string_view json_text);
  static Result<Gallery> load(const std::string& file);

  std::vector<GalleryRecord> in_category(std::string_view category) const;

  // Records whose title or keywords hold every blank-separated term of the text (letters
  // compared without case); nothing for a blank text.
  std::vector<GalleryRecord> search(std::string_view text) const;

  static nlohmann::ordered_json to_json(const std::vector<GalleryRecord>& records);

private:
  std::vector<GalleryRecord> records_;
};

// POST "/public/gallery/listImages" {category} and "/public/gallery/searchMedia" {keyword}.
void add_gallery_routes(httplib::Server& server, const Gallery& gallery);

}  // namespace quorvel::services
