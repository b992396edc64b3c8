/*
 * Checks three separate decisions about an address: whether it matches the open pattern, in what
 * form it may be opened, and whether its scheme leads out of the window. The first two are driven
 * by tables in which each row becomes a test of its own, so a new case is a new row. The scheme
 * check is the loosest of the three: "tel:1" passes it, but neither the pattern nor vet_open_url
 * accepts it.
 */
#include "shell_open.hpp"

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

struct PatternCase {
  const char* url;
  bool matches;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is shown by its address and
// not as raw bytes.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class open_pattern_test : public testing::TestWithParam<PatternCase> {};

TEST_P(open_pattern_test, follows_the_configured_pattern) {
  EXPECT_EQ(matches_open_pattern(GetParam().url), GetParam().matches);
}

// Two characters after "tel:" or "mailto:" are the least that passes, and the newline in
// "mailto:a\nb" does not help to reach two. The rows with a leading space or "x" fail because the
// match has to begin at the first character.
INSTANTIATE_TEST_SUITE_P(
    addresses, open_pattern_test,
    testing::Values(PatternCase{"https://example.com", true}, PatternCase{"http://a.b", true},
                    PatternCase{"https://例子.测试/", true}, PatternCase{"mailto:someone@example.com", true},
                    PatternCase{"mailto:ab", true}, PatternCase{"tel:12", true},
                    PatternCase{"tel:+8613800000000", false},  // "+" is no word character
                    PatternCase{"tel:1", false},               // one character after "tel:"
                    PatternCase{"mailto:a", false}, PatternCase{"mailto:", false},
                    PatternCase{"https://", false}, PatternCase{"https://x", false},
                    PatternCase{"https://-x.com", false}, PatternCase{"HTTPS://example.com", false},
                    PatternCase{"file:///etc/passwd", false}, PatternCase{"javascript:alert(1)", false},
                    PatternCase{"ftp://example.com", false}, PatternCase{" https://example.com", false},
                    PatternCase{"xhttps://example.com", false}, PatternCase{"https:/example.com", false},
                    PatternCase{"mailto:a\nb", false}));

struct VetCase {
  const char* url;
  const char* opened;  // nullptr: refused
};

void PrintTo(const VetCase& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class vet_open_url_test : public testing::TestWithParam<VetCase> {};

TEST_P(vet_open_url_test, opens_only_plain_addresses) {
  const OpenDecision d = vet_open_url(GetParam().url);
  if (GetParam().opened) {
    // Stops here on a refusal, since the next line dereferences the optional.
    ASSERT_TRUE(d.url) << d.error;
    EXPECT_EQ(*d.url, GetParam().opened);
  } else {
    EXPECT_FALSE(d.url);
    EXPECT_FALSE(d.error.empty());
  }
}

// Of the mail parameters in these rows only subject and body survive, in any letter case and as
// written: cc and attach are cut out, which leaves "?subject=Hi&BODY=x". When no parameter
// survives, the "?" goes too.
INSTANTIATE_TEST_SUITE_P(
    addresses, vet_open_url_test,
    testing::Values(
        VetCase{"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
        VetCase{"http://user@example.com/", "http://user@example.com/"},
        VetCase{"tel:10086", "tel:10086"},
        VetCase{"mailto:a@example.com?subject=Hi&body=Text", "mailto:a@example.com?subject=Hi&body=Text"},
        VetCase{"mailto:a@example.com?cc=b@evil.com&subject=Hi&attach=/etc/passwd&BODY=x",
                "mailto:a@example.com?subject=Hi&BODY=x"},
        VetCase{"mailto:a@example.com?attach=~/.ssh/id_rsa", "mailto:a@example.com"},
        VetCase{"https://example.com/a b", nullptr}, VetCase{"https://example.com/\x01", nullptr},
        VetCase{"https://example.com/\x7f", nullptr}, VetCase{"https://example.com/\ttab", nullptr},
        VetCase{"-https://example.com", nullptr}, VetCase{"https://user@/path", nullptr},
        VetCase{"https://a@:80/x", nullptr}, VetCase{"file:///etc/passwd", nullptr},
        VetCase{"tel:1", nullptr}, VetCase{"", nullptr}));

// The address has 20 + 10000 = 10020 characters.
TEST(vet_open_url_test_limits, over_long_addresses_are_refused) {
  EXPECT_FALSE(vet_open_url("https://example.com/" + std::string(10000, 'a')).url);
}

// Letter case is ignored and the rest of the address is not judged.
TEST(external_link_scheme_test, only_web_mail_and_telephone_leave_the_window) {
  for (const char* url : {"https://a.b", "HTTP://A.B", "mailto:x", "tel:1"}) EXPECT_TRUE(is_external_link_scheme(url)) << url;
  for (const char* url : {"file:///tmp/x", "quorvel://localhost/", "javascript:x", "data:text/html,x", "about:blank"}) {
    EXPECT_FALSE(is_external_link_scheme(url)) << url;
  }
}

}  // namespace
}  // namespace quorvel::app
