/*
 * Reads a JSON list of picture records into memory and answers two POST routes from it. Loading
 * hands the file's text to the parser, which accepts the list as a whole or returns an error. The
 * lookups then scan the records in file order and return copies, which are turned into JSON for
 * the response. Routes keep only a reference to the loaded gallery, so it must be filled before
 * they are added and outlive the server.
 */
#include "chat/gallery/gallery.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "chat/prefix.hpp"
#include "core/envelope.hpp"
#include "core/json_input.hpp"

namespace quorvel::services {

namespace {

// Works byte by byte, so letters of several bytes in UTF-8 are not folded. The unsigned char
// parameter is needed because tolower is undefined for negative values other than EOF.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The term must already be in lower case, as search makes it; only the record's side is lowered
// here. Parts of words count, so "cat" finds "Caterpillar".
bool holds(const GalleryRecord& record, const std::string& term) {
  if (lowered(record.title).find(term) != std::string::npos) return true;
  return std::any_of(record.keywords.begin(), record.keywords.end(),
                     [&](const std::string& k) { return lowered(k).find(term) != std::string::npos; });
}

}  // namespace

Result<Gallery> Gallery::parse(std::string_view json_text) {
  const auto list = nlohmann::json::parse(json_text, nullptr, false);
  // Parsing without exceptions gives a discarded value for broken text, which is not an array
  // either, so one test covers bad JSON, an empty file and JSON of another shape.
  if (!list.is_array()) return Error{ErrorKind::MalformedJson, "the gallery file must hold a JSON list"};
  Gallery gallery;
  for (const auto& item : list) {
    GalleryRecord r;
    // A missing field and a field of the wrong type both throw a json exception. One such record
    // rejects the whole list, so no partly filled gallery is returned.
    try {
      r.id = item.at("id").get<std::string>();
      r.category = item.at("category").get<std::string>();
      r.title = item.at("title").get<std::string>();
      r.keywords = item.at("keywords").get<std::vector<std::string>>();
      r.path = item.at("path").get<std::string>();
      r.thumb = item.at("thumb").get<std::string>();
    } catch (const nlohmann::json::exception& e) {
      return Error{ErrorKind::WrongType, std::string("a gallery record is malformed: ") + e.what()};
    }
    gallery.records_.push_back(std::move(r));
  }
  return gallery;
}

Result<Gallery> Gallery::load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{ErrorKind::NotFound, "cannot read the gallery file " + file};
  return parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// Compares exactly, case included, unlike search. An unknown category gives an empty list, not an
// error.
std::vector<GalleryRecord> Gallery::in_category(std::string_view category) const {
  std::vector<GalleryRecord> found;
  std::copy_if(records_.begin(), records_.end(), std::back_inserter(found),
               [&](const GalleryRecord& r) { return r.category == category; });
  return found;
}

std::vector<GalleryRecord> Gallery::search(std::string_view text) const {
  std::vector<std::string> terms;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) terms.push_back(lowered(word));
  std::vector<GalleryRecord> found;
  // Needed because all_of is true for an empty range: without it a blank text would return every
  // record.
  if (terms.empty()) return found;
  std::copy_if(records_.begin(), records_.end(), std::back_inserter(found), [&](const GalleryRecord& r) {
    // Terms may match in different places. "Red car" becomes "red" and "car", and a picture titled
    // "Red sunset" with the keyword "cars" is found.
    return std::all_of(terms.begin(), terms.end(), [&](const std::string& t) { return holds(r, t); });
  });
  return found;
}

nlohmann::ordered_json Gallery::to_json(const std::vector<GalleryRecord>& records) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& r : records) {
    list.push_back({{"id", r.id}, {"category", r.category}, {"title", r.title}, {"keywords", r.keywords},
                    {"path", r.path}, {"thumb", r.thumb}});
  }
  return list;
}

// Requests may run on several threads; they only read the const gallery, so no lock is needed. The
// two answers differ in shape: listImages wraps its list in "records", searchMedia sends the bare
// list.
void add_gallery_routes(httplib::Server& server, const Gallery& gallery) {
  const std::string base = std::string(kChatPrefix) + "/public/gallery";
  server.Post(base + "/listImages", [&gallery](const httplib::Request& req, httplib::Response& res) {
    auto body = parse_json_object(req.body);
    if (!body) return send_error(res, body.error());
    auto category = required_string(body.value(), "category");
    if (!category) return send_error(res, category.error());
    send_ok(res, {{"records", Gallery::to_json(gallery.in_category(category.value()))}});
  });
  server.Post(base + "/searchMedia", [&gallery](const httplib::Request& req, httplib::Response& res) {
    auto body = parse_json_object(req.body);
    if (!body) return send_error(res, body.error());
    auto keyword = required_string(body.value(), "keyword");
    if (!keyword) return send_error(res, keyword.error());
    send_ok(res, Gallery::to_json(gallery.search(keyword.value())));
  });
}

}  // namespace quorvel::services
