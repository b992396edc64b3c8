/*
 * Checks the extension lookup through one parameterised test fed by a table of keys. Each row
 * gives a key, the MIME type expected for it and whether it counts as HTML, so mime_type_for and
 * is_html are held to the same rows. A new case needs only a new row.
 */
#include <gtest/gtest.h>

#include "serve_rule.hpp"

namespace quorvel::serving {
namespace {

struct MimeCase {
  const char* key;
  const char* mime;
  bool html;
};

// GoogleTest finds this overload through the argument's namespace and prints the key for a
// parameter, where it would otherwise dump the struct's raw bytes.
void PrintTo(const MimeCase& c, std::ostream* os) { *os << c.key; }

class mime_type_test : public testing::TestWithParam<MimeCase> {};

TEST_P(mime_type_test, chosen_by_extension) {
  EXPECT_EQ(mime_type_for(GetParam().key), GetParam().mime) << GetParam().key;
  EXPECT_EQ(is_html(GetParam().key), GetParam().html) << GetParam().key;
}

// Besides ordinary files, the rows cover upper-case extensions, a dot that belongs to a folder, a
// dot with nothing after it and an extension the table lacks.
INSTANTIATE_TEST_SUITE_P(
    export_files, mime_type_test,
    testing::Values(MimeCase{"/index.html", "text/html; charset=utf-8", true},
                    MimeCase{"/old.HTM", "text/html; charset=utf-8", true},
                    MimeCase{"/chat.txt", "text/plain; charset=utf-8", false},
                    MimeCase{"/_next/static/chunks/main-1a2b.js", "text/javascript; charset=utf-8", false},
                    MimeCase{"/_next/static/css/app.css", "text/css; charset=utf-8", false},
                    MimeCase{"/prompts.json", "application/json", false},
                    MimeCase{"/site.webmanifest", "application/manifest+json", false},
                    MimeCase{"/sitemap.xml", "application/xml", false},
                    MimeCase{"/favicon.ico", "image/x-icon", false},
                    MimeCase{"/logo.SVG", "image/svg+xml", false},
                    MimeCase{"/a.png", "image/png", false},
                    MimeCase{"/a.jpeg", "image/jpeg", false},
                    MimeCase{"/a.webp", "image/webp", false},
                    MimeCase{"/_next/static/media/font.woff2", "font/woff2", false},
                    MimeCase{"/a.wasm", "application/wasm", false},
                    MimeCase{"/noextension", "application/octet-stream", false},
                    MimeCase{"/dir.html/file", "application/octet-stream", false},
                    MimeCase{"/trailingdot.", "application/octet-stream", false},
                    MimeCase{"/a.exe", "application/octet-stream", false}));

}  // namespace
}  // namespace quorvel::serving
