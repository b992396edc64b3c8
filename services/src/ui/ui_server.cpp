/*
 * Answers GET requests with files read from ui_dir at request time: resolve_key turns the request
 * target into a key by asking has_key which candidates exist, and that one key then picks both the
 * file and its MIME type.
 */
#include "ui/ui_server.hpp"

#include <fstream>
#include <iterator>

#include "serve_rule.hpp"

namespace quorvel::services {

namespace fs = std::filesystem;

void add_ui_routes(httplib::Server& server, const fs::path& ui_dir) {
  server.Get(".*", [ui_dir](const httplib::Request& req, httplib::Response& res) {
    // normalise_path has already refused "." and ".." segments, so a key never leaves ui_dir.
    const auto has_key = [&](std::string_view key) {
      // The error_code overload turns a failed lookup into "no such file" instead of an exception.
      // Dropping the key's first character keeps the path relative, because operator/ discards
      // ui_dir when its right side is absolute.
      std::error_code ec;
      return fs::is_regular_file(ui_dir / std::string(key.substr(1)), ec);
    };
    const auto key = serving::resolve_key(req.target, has_key);
    if (!key) {
      res.status = 404;
      const bool built = fs::exists(ui_dir / "index.html");
      res.set_content(built ? "Not found.\n"
                            : "The front end has not been built yet: run `bash scripts/build.sh` (it exports web/ to out/).\n",
                      "text/plain; charset=utf-8");
      return;
    }
    std::ifstream in(ui_dir / key->substr(1), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::move(bytes), std::string(serving::mime_type_for(*key)));
  });
}

}  // namespace quorvel::services
