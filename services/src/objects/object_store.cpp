/*
 * Keeps objects as plain files below one root folder and finds, seeds and types them. Opening
 * creates the root and a scratch folder and stores the root in canonical form, which the later
 * containment check relies on. Seeding copies in files that are not there yet, under the same path
 * rules that requests follow. Media types depend on the file name alone; the content is not looked
 * at.
 */
#include "objects/object_store.hpp"

#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <utility>

#include "core/object_paths.hpp"

namespace quorvel::services {

namespace fs = std::filesystem;

namespace {

// Extensions are lower case and include the dot, as the lookup compares them with a lowered
// extension.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kMediaTypes{{
    {".png", "image/png"},           {".jpg", "image/jpeg"},          {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},           {".webp", "image/webp"},         {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},        {".json", "application/json"},   {".txt", "text/plain; charset=utf-8"},
    {".md", "text/markdown; charset=utf-8"}, {".pdf", "application/pdf"}, {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},           {".doc", "application/msword"},  {".html", "text/html; charset=utf-8"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".sig", "text/plain; charset=utf-8"}, {".zip", "application/zip"},
}};

// Compares path text only, so both paths must already be canonical. Below /d/objects,
// /d/objects/a/b.png becomes "a/b.png" and passes, while /d/other becomes "../other" and fails.
// The root itself passes as ".".
bool inside(const fs::path& root, const fs::path& candidate) {
  const auto rel = candidate.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

Result<ObjectStore> ObjectStore::open(const fs::path& data_dir) {
  ObjectStore store;
  store.root_ = object_store_root(data_dir);
  store.scratch_ = data_dir / "objects-scratch";
  std::error_code ec;
  fs::create_directories(store.root_, ec);
  if (!ec) fs::create_directories(store.scratch_, ec);
  if (ec) return Error{ErrorKind::Internal, "cannot create " + store.root_.string() + ": " + ec.message()};
  // Only an existing path can be made canonical, so this follows the creation. If the data folder
  // were reached through a symbolic link, an unresolved root would not match the resolved files in
  // existing_file.
  store.root_ = fs::canonical(store.root_, ec);
  if (ec) return Error{ErrorKind::Internal, ec.message()};
  return store;
}

Result<std::size_t> ObjectStore::seed_from(const fs::path& seed_dir) {
  std::error_code ec;
  // A missing seed folder is not an error; there is just nothing to copy.
  if (!fs::is_directory(seed_dir, ec)) return std::size_t{0};
  std::size_t copied = 0;
  for (auto it = fs::recursive_directory_iterator(seed_dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // is_regular_file follows symbolic links, so links need their own test to be left out.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    // Object paths use forward slashes on every platform, hence the generic form.
    const auto relative = it->path().lexically_relative(seed_dir).generic_string();
    auto path = check_object_path(relative);
    if (!path) continue;  // a file name we could never serve
    const auto target = root_ / path.value();
    if (fs::exists(target, ec)) continue;
    fs::create_directories(target.parent_path(), ec);
    // copy_file refuses to overwrite, so an object that appeared meanwhile is kept too.
    if (fs::copy_file(it->path(), target, fs::copy_options::none, ec)) ++copied;
    // A file that could not be copied is not counted and does not end the walk; the error reported
    // after the loop is one from the walk itself.
    ec.clear();
  }
  if (ec) return Error{ErrorKind::Internal, "cannot read the seed folder " + seed_dir.string() + ": " + ec.message()};
  return copied;
}

Result<fs::path> ObjectStore::existing_file(const std::string& path) const {
  std::error_code ec;
  // Resolves ".." and symbolic links, so a link inside the store is judged by where it leads.
  // Folders, paths outside the root and absent files all give the same NotFound.
  const auto file = fs::weakly_canonical(root_ / path, ec);
  if (ec || !inside(root_, file) || !fs::is_regular_file(file, ec)) return Error{ErrorKind::NotFound, "no such object"};
  return file;
}

std::filesystem::path object_store_root(const std::filesystem::path& data_dir) { return data_dir / "objects"; }

std::string object_media_type(const std::string& path) {
  const auto dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder: "v1.2/readme" has no extension,
  // while "photo.PNG" is looked up as ".png".
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "application/octet-stream";
  std::string extension = path.substr(dot);
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [known, type] : kMediaTypes) {
    if (extension == known) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace quorvel::services
