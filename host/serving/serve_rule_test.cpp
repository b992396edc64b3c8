/*
 * Checks how a request path is turned into the key of an exported file, and where a script is put
 * into an HTML page. resolve_key takes the request and a predicate telling whether a key exists,
 * so a fixed set or a lambda can play the asset table. Two tables of cases share one test body:
 * ordinary routes, which end in a key, and hostile requests, most of which end in no key at all.
 * Cases that need a special string or another table stand alone. normalise_path and inject_script
 * are called directly, without a table.
 */
#include "serve_rule.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorvel::serving {
namespace {

// A small export: pages, route payloads, one agent detail page and a bundle.
const std::set<std::string, std::less<>> kExport = {
    "/index.html",         "/index.txt",           "/chat.html",
    "/chat.txt",           "/settings.html",       "/auth/login.html",
    "/chat/new-chat.html", "/agent/detail/a1.html", "/_next/static/chunks/app.js",
    "/404.html",           "/prompts.json",        "/files/my file.txt",
    "/%2e%2e/secret.txt",
};

// The set's std::less<> comparator is transparent, so the string_view is looked up without
// building a std::string first.
bool in_export(std::string_view key) { return kExport.contains(key); }

// An empty `key` means the request is refused. That is different from a miss, which is expected to
// give the index page.
struct ResolveCase {
  const char* request;
  std::optional<std::string> key;
};

// GoogleTest finds this by argument-dependent lookup. The quotes keep the empty request visible in
// a failure message.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << '"' << c.request << '"'; }

class resolve_key_test : public testing::TestWithParam<ResolveCase> {};

TEST_P(resolve_key_test, maps_request_to_asset) {
  const ResolveCase& c = GetParam();
  EXPECT_EQ(resolve_key(c.request, in_export), c.key) << "request: " << c.request;
}

const std::string kIndex = "/index.html";

// "/chat?x=1#y" is cut to "/chat", which is no key itself, so "/chat.html" is found. "/settings//"
// loses one slash and becomes "/settings/", which matches nothing and ends at the index. In
// "/chat.txt#frag?x" the "#" comes first, so the "?" is part of the fragment and is cut with it. A
// request without a leading slash, "prompts.json", still finds "/prompts.json".
INSTANTIATE_TEST_SUITE_P(
    routes, resolve_key_test,
    testing::Values(
        ResolveCase{"", kIndex}, ResolveCase{"/", kIndex}, ResolveCase{"/index.html", kIndex},
        ResolveCase{"/?q=1", kIndex}, ResolveCase{"/#top", kIndex},
        ResolveCase{"/settings", "/settings.html"},
        ResolveCase{"/settings/", "/settings.html"},
        ResolveCase{"/chat/new-chat", "/chat/new-chat.html"},
        ResolveCase{"/auth/login", "/auth/login.html"},
        ResolveCase{"/agent/detail/a1", "/agent/detail/a1.html"},
        ResolveCase{"/agent/detail/unknown", kIndex},
        ResolveCase{"/chat.txt?_rsc=3x9af", "/chat.txt"},
        ResolveCase{"/chat.txt#frag?x", "/chat.txt"},
        ResolveCase{"/chat?x=1#y", "/chat.html"},
        ResolveCase{"/_next/static/chunks/app.js", "/_next/static/chunks/app.js"},
        ResolveCase{"/files/my%20file.txt", "/files/my file.txt"},
        ResolveCase{"prompts.json", "/prompts.json"},
        // Only one trailing slash is dropped.
        ResolveCase{"/settings//", kIndex},
        // The 404 page is an ordinary asset, never served for a miss.
        ResolveCase{"/missing", kIndex}, ResolveCase{"/404", "/404.html"}));

// The export has an index page, so a plain miss would answer kIndex; nullopt here shows that the
// request was refused before the fallback. Dot segments are refused, not collapsed:
// "/./index.html" fails although "/index.html" exists. Control characters (%00, %0d, %0a, %7f) and
// incomplete or non-hex escapes are refused too. "/%252e%252e/other" passes these checks, since it
// decodes to a harmless literal name, and then misses like any unknown page.
INSTANTIATE_TEST_SUITE_P(
    hostile, resolve_key_test,
    testing::Values(
        ResolveCase{"/../etc/passwd", std::nullopt},
        ResolveCase{"/chat/../../etc/passwd", std::nullopt},
        ResolveCase{"/%2e%2e/%2e%2e/etc/passwd", std::nullopt},
        ResolveCase{"/%2E%2E%2Fetc%2Fpasswd", std::nullopt},
        ResolveCase{"/./index.html", std::nullopt}, ResolveCase{"/..", std::nullopt},
        ResolveCase{"/..%5c..%5cwindows", std::nullopt},
        // Decoded once only: "%252e%252e" is the literal key "/%2e%2e", not "..".
        ResolveCase{"/%252e%252e/secret.txt", "/%2e%2e/secret.txt"},
        ResolveCase{"/%252e%252e/other", kIndex},
        ResolveCase{"/index.html%00.png", std::nullopt},
        ResolveCase{"/a%0d%0aSet-Cookie:x", std::nullopt}, ResolveCase{"/a%7f", std::nullopt},
        ResolveCase{"/bad%zzescape", std::nullopt}, ResolveCase{"/trailing%", std::nullopt},
        ResolveCase{"/trailing%4", std::nullopt}));

TEST(resolve_key_test_edges, embedded_nul_is_refused) {
  // The length 15 counts 11 characters of "/index.html", the NUL and ".js". Without it the string
  // would end at the NUL and resolve as the existing index page.
  const std::string path("/index.html\0.js", 15);
  EXPECT_EQ(resolve_key(path, in_export), std::nullopt);
}

TEST(resolve_key_test_edges, very_long_paths_are_refused_but_the_limit_itself_is_served) {
  // The slash counts towards the limit, so kMaxRequestPathLength - 1 letters make a path of
  // exactly the limit. It passes the length check and then misses, hence the index; one letter
  // more is refused.
  std::string at_limit = "/" + std::string(kMaxRequestPathLength - 1, 'a');
  EXPECT_EQ(resolve_key(at_limit, in_export), kIndex);
  EXPECT_EQ(resolve_key(at_limit + "a", in_export), std::nullopt);
  EXPECT_EQ(resolve_key("/" + std::string(1 << 20, 'a'), in_export), std::nullopt);
}

TEST(resolve_key_test_edges, not_found_only_without_index) {
  // With no "/index.html" in the table a miss has nothing to fall back on, so nullopt also stands
  // for "not found" here.
  auto only_chat = [](std::string_view key) { return key == "/chat.html"; };
  EXPECT_EQ(resolve_key("/chat", only_chat), "/chat.html");
  EXPECT_EQ(resolve_key("/", only_chat), std::nullopt);
  EXPECT_EQ(resolve_key("/missing", only_chat), std::nullopt);
}

TEST(resolve_key_test_edges, exact_key_wins_over_html_fallback) {
  // Both keys exist, so the result depends on the order of the lookups: the name as requested
  // first, the one with ".html" second.
  auto both = [](std::string_view key) { return key == "/robots" || key == "/robots.html"; };
  EXPECT_EQ(resolve_key("/robots", both), "/robots");
}

// The order is fixed by these cases: cut the query and fragment, drop a trailing slash, then
// decode. Decoding first would cut "/what%3Fnow" down to "/what" and "/dir%2F" down to "/dir".
TEST(normalise_path_test, strips_before_decoding) {
  // An encoded "?" or "#" belongs to the name; an encoded slash is not the trailing one.
  EXPECT_EQ(normalise_path("/what%3Fnow"), "/what?now");
  EXPECT_EQ(normalise_path("/tag%23one"), "/tag#one");
  EXPECT_EQ(normalise_path("/dir%2F"), "/dir/");
  // A "+" means a space only in form data, so in a path it stays as it is.
  EXPECT_EQ(normalise_path("/a+b"), "/a+b");
}

// `name` also becomes the suffix of the generated test's name, so it must be unique and hold only
// letters, digits and underscores.
struct InjectCase {
  const char* name;
  const char* html;
  const char* expected;
};

void PrintTo(const InjectCase& c, std::ostream* os) { *os << c.name; }

class inject_script_test : public testing::TestWithParam<InjectCase> {};

TEST_P(inject_script_test, places_script_before_page_scripts) {
  EXPECT_EQ(inject_script(GetParam().html, "B()"), GetParam().expected);
}

// The script goes right after the opening head tag, else after the html tag, else after the
// doctype, else at the very start. Tags match in any letter case and with attributes. "<header>"
// must not pass for "<head>", so that case falls back to the html tag.
INSTANTIATE_TEST_SUITE_P(
    documents, inject_script_test,
    testing::Values(
        InjectCase{"head", "<!DOCTYPE html><html><head><script src=a.js></script></head></html>",
                   "<!DOCTYPE html><html><head><script>B()</script><script src=a.js></script>"
                   "</head></html>"},
        InjectCase{"head_with_attributes", "<HTML><HEAD data-x=\"1\"><title>t</title>",
                   "<HTML><HEAD data-x=\"1\"><script>B()</script><title>t</title>"},
        InjectCase{"header_is_not_head", "<html lang=en><body><header>x</header>",
                   "<html lang=en><script>B()</script><body><header>x</header>"},
        InjectCase{"doctype_only", "<!doctype html><p>x", "<!doctype html><script>B()</script><p>x"},
        InjectCase{"fragment", "<p>x</p>", "<script>B()</script><p>x</p>"},
        InjectCase{"empty", "", "<script>B()</script>"}),
    [](const auto& info) { return std::string(info.param.name); });

// An HTML parser ends a script element at the first "</script", in any letter case, even inside a
// JavaScript string. Writing "<\/" avoids that, and JavaScript reads the string as unchanged.
// Other tags in the text, such as "<b>", are left alone.
TEST(inject_script_test_escaping, script_end_tag_inside_script_cannot_close_it) {
  EXPECT_EQ(inject_script("<head>", "s='</SCRIPT><b>'"),
            "<head><script>s='<\\/SCRIPT><b>'</script>");
}

}  // namespace
}  // namespace quorvel::serving
