// Text extraction per document type on small fixtures made here (PDFs through Ghostscript,
// .docx through libzip, .doc by support/word97), segmentation, and the search query built
// from a question.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "chat/knowledge/extract.hpp"
#include "chat/knowledge/knowledge_store.hpp"
#include "chat/knowledge/segmenter.hpp"
#include "support/test_services.hpp"
#include "support/word97.hpp"

namespace quorvel::services::testing {
namespace {

namespace fs = std::filesystem;

// The temporary stream is closed at the end of its statement, so the file is complete when the
// path is returned and can be handed straight to an extractor. Binary mode keeps CRLF and non-text
// bytes as given.
fs::path write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

// A .docx holding `document_xml` as its body (or only other parts when it is empty).
fs::path write_docx(const fs::path& path, const std::string& document_xml) {
  int error = 0;
  // ZIP_TRUNCATE starts from an empty archive even if the file exists, so no part from an earlier
  // call can remain.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  auto add = [&](const char* name, const std::string& content) {
    // libzip reads the buffer when the archive is closed, not when the file is added, so the
    // content needs a copy that outlives this lambda. The 1 passed to zip_source_buffer hands the
    // copy over to libzip, which releases it with free(); it therefore has to come from malloc,
    // not new.
    auto* copy = static_cast<char*>(std::malloc(content.size()));
    std::copy(content.begin(), content.end(), copy);
    zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
    zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
  };
  add("[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>");
  // Leaving the part out gives a real zip without a document body, a different failure from a file
  // that is no zip at all.
  if (!document_xml.empty()) add("word/document.xml", document_xml);
  // The archive is written to disk here; before this call the added parts exist only in memory.
  zip_close(archive);
  return path;
}

// A PDF printed by Ghostscript from PostScript; extra options (encryption) as given.
fs::path write_pdf(const fs::path& dir, const std::string& name, const std::string& postscript,
                   const std::string& options = "") {
  const auto ps = write_file(dir / (name + ".ps"), postscript);
  const auto pdf = dir / (name + ".pdf");
  // The options are placed before the output file and inserted unquoted, so one string can carry
  // several switches. The program's output is discarded, leaving the exit status as the sign of
  // failure.
  const auto command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite " + options + " -sOutputFile='" + pdf.string() +
                       "' '" + ps.string() + "' >/dev/null 2>&1";
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns a path.
  EXPECT_EQ(std::system(command.c_str()), 0) << "Ghostscript (Debian package ghostscript) is needed";
  return pdf;
}

// The lines of both columns share the baselines 700, 686 and 672, at x 72 and x 320. A reader
// going straight across the page would mix the apples with the pears, so the expected order holds
// only if columns are recognised. The raw string starts with %!PS directly, as PostScript expects
// it at the very beginning.
const std::string kTwoColumns = R"(%!PS
/Helvetica findfont 11 scalefont setfont
/L { moveto show } def
(Apples grow best when the) 72 700 L
(orchard gets patient watering) 72 686 L
(every single morning of spring.) 72 672 L
(Pears need a cold winter rest) 320 700 L
(before their white blossoms) 320 686 L
(open in the warm days of April.) 320 672 L
showpage
(Second page about plums.) 72 700 L
showpage
)";

// One English and one Chinese paragraph, so that the .doc route is tested with text outside ASCII
// too.
const std::string kWordParagraphs = "Quarterly notes for the launch.\n发布会定在十二月十八日。";

// Gathers the awkward points of the format: a sentence split over two runs, an escaped ampersand,
// a table, and a numeric character reference for 中. The w:tab inside w:pPr defines a tab stop,
// while the one between A and B is a tab in the text.
const std::string kDocxWithTable =
    R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="x"><w:body>)"
    R"(<w:p><w:r><w:t>Quarterly </w:t></w:r><w:r><w:t xml:space="preserve">report &amp; notes</w:t></w:r></w:p>)"
    R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Region</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Sales</w:t></w:r></w:p></w:tc></w:tr>)"
    R"(<w:tr><w:tc><w:p><w:r><w:t>北区</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>1200</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
    R"(<w:p><w:pPr><w:tabs><w:tab w:val="left"/></w:tabs></w:pPr><w:r><w:t>A</w:t><w:tab/><w:t>B</w:t><w:br/><w:t>&#x4E2D;</w:t></w:r></w:p>)"
    R"(</w:body></w:document>)";

TEST(knowledge_extract_test, reads_every_supported_type_into_utf8_text) {
  TempDir dir;
  const struct {
    const char* what;
    fs::path file;
    const char* type;
    // All fixtures are produced while this array is initialised, before the first case runs. Table
    // cells are expected joined by " | " with one row per line, and CRLF is expected as a plain
    // line feed.
    std::vector<std::string> expected;  // pieces that must appear, in this order
  } cases[] = {
      {"UTF-8 text", write_file(dir.path() / "a.txt", "第一段。\n\nSecond paragraph."), "txt",
       {"第一段。", "Second paragraph."}},
      {"GB18030 text", write_file(dir.path() / "b.txt", "\xBB\xFA\xC6\xF7\xD1\xA7\xCF\xB0 ok"), "txt", {"机器学习 ok"}},
      {"Markdown with a byte-order mark and CRLF", write_file(dir.path() / "c.md", "\xEF\xBB\xBF# T\r\nline\r\n"), "md",
       {"# T\nline\n"}},
      {"a .docx with a table", write_docx(dir.path() / "d.docx", kDocxWithTable), "docx",
       {"Quarterly report & notes\n", "Region | Sales\n", "北区 | 1200\n", "A\tB\n中"}},
      {"a two-column PDF, read column by column", write_pdf(dir.path(), "two", kTwoColumns), "pdf",
       {"Apples grow best when the", "orchard gets patient watering", "every single morning of spring.",
        "Pears need a cold winter rest", "open in the warm days of April.", "Second page about plums."}},
      {"a Word 97 .doc", write_word97(dir.path() / "m.doc", kWordParagraphs), "doc",
       {"Quarterly notes for the launch.\n", "发布会定在十二月十八日。"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> progress;
    ExtractOptions options;
    options.progress = [&](int percent) { progress.push_back(percent); };
    auto text = extract_text(c.file, c.type, options);
    ASSERT_TRUE(text) << error_text(text.error());
    // Each search begins where the previous piece ended, so pieces that are present in the wrong
    // order fail as well. That is what checks the column order of the PDF.
    std::size_t from = 0;
    for (const auto& piece : c.expected) {
      const auto at = text.value().find(piece, from);
      ASSERT_NE(at, std::string::npos) << "missing or out of order: " << piece << "\nin: " << text.value();
      from = at + piece.size();
    }
    ASSERT_FALSE(progress.empty());
    // The caller can rely on 100 as the last report, whatever the document type.
    EXPECT_EQ(progress.back(), 100);
  }
}

TEST(knowledge_extract_test, a_pdf_reports_progress_page_by_page) {
  TempDir dir;
  std::string ps = "%!PS\n/Helvetica findfont 11 scalefont setfont\n";
  for (int page = 1; page <= 4; ++page) ps += "72 700 moveto (Page " + std::to_string(page) + ") show showpage\n";
  std::vector<int> progress;
  ExtractOptions options;
  options.progress = [&](int percent) { progress.push_back(percent); };
  ASSERT_TRUE(extract_text(write_pdf(dir.path(), "pages", ps), "pdf", options));
  // Four pages give steps of 25. The second 100 is the closing report that follows the last page,
  // so a consumer has to accept the same value twice.
  EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100, 100}));
}

// Each document must fail with an error whose text names the cause, not yield empty or garbled
// text. A file of blanks counts as empty just like one with no bytes, and a PDF holding only a
// drawn line is reported as having no text rather than as damaged.
TEST(knowledge_extract_test, unreadable_documents_fail_with_a_reason) {
  TempDir dir;
  const struct {
    const char* what;
    fs::path file;
    const char* type;
    const char* reason;
  } cases[] = {
      {"an empty file", write_file(dir.path() / "e.txt", ""), "txt", "empty"},
      {"only blanks", write_file(dir.path() / "f.md", " \n\n\t\n"), "md", "empty"},
      {"bytes that are no text", write_file(dir.path() / "g.txt", "\x81\x30\xFF\xFF"), "txt", "neither UTF-8 nor GB18030"},
      {"a damaged PDF", write_file(dir.path() / "h.pdf", "%PDF-1.4\nthis is not a PDF body"), "pdf", "damaged"},
      {"a PDF locked by a password",
       write_pdf(dir.path(), "locked", kTwoColumns, "-sOwnerPassword=o -sUserPassword=secret -dEncryptionR=3 -dKeyLength=128"),
       "pdf", "password"},
      {"a PDF without text", write_pdf(dir.path(), "blank", "%!PS\nnewpath 72 72 moveto 200 200 lineto stroke showpage\n"),
       "pdf", "no text"},
      {"a .docx that is no zip", write_file(dir.path() / "i.docx", "PK but not really"), "docx", "not a zip"},
      {"a .docx without a body", write_docx(dir.path() / "j.docx", ""), "docx", "no document body"},
      {"a .doc that no converter reads", write_file(dir.path() / "k.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)),
       "doc", ""},
      {"a type that is not read", write_file(dir.path() / "l.rtf", "{\\rtf1 x}"), "rtf", "cannot be read"},
      {"a missing file", dir.path() / "missing.txt", "txt", "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto text = extract_text(c.file, c.type);
    ASSERT_FALSE(text) << text.value();
    EXPECT_NE(error_text(text.error()).find(c.reason), std::string::npos) << error_text(text.error());
  }
}

// Replaces PATH for one test, so that stand-in converters are found first.
class ScopedPath {
 public:
  // getenv returns null when PATH is unset, and a std::string must not be built from null, so that
  // case is saved as empty. The environment belongs to the whole process, so two of these must not
  // be alive in different threads at once.
  explicit ScopedPath(const std::string& value) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// The interpreter line and the execute permission together let the script be started by name
// through PATH, like the program it replaces.
fs::path write_script(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// The two cases separate a converter that hangs from one that refuses. A hang uses up the time
// limit and ends in an error without trying the next converter; a refusal leads on to catdoc.
TEST(knowledge_extract_test, doc_converters_run_under_a_time_limit_and_fall_back_to_catdoc) {
  TempDir dir;
  const auto doc = write_word97(dir.path() / "notes.doc", kWordParagraphs);
  const auto bin = dir.path() / "bin";
  fs::create_directories(bin);
  const auto pid_file = dir.path() / "antiword.pid";
  const struct {
    const char* what;
    std::string antiword;
    std::string expected;  // the text, or the start of the error
  } cases[] = {
      {"antiword hangs: it is killed at the limit and the document fails",
       "echo $$ > '" + pid_file.string() + "'; exec sleep 30", "reading the .doc file took too long"},
      {"antiword refuses the file: catdoc reads it", "exit 1", "Quarterly notes for the launch."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Overwrites the script of the previous round under the same name, which is the name the
    // extractor looks for.
    write_script(bin / "antiword", c.antiword);
    // The folder with the script comes first, so it hides an installed antiword, while catdoc and
    // the shell tools are still found behind it. PATH is restored at the end of each round.
    const ScopedPath path(bin.string() + ":/usr/bin:/bin");
    ExtractOptions options;
    options.timeout = std::chrono::seconds(1);
    const auto started = std::chrono::steady_clock::now();
    auto text = extract_text(doc, "doc", options);
    const auto took = std::chrono::steady_clock::now() - started;
    // Ten seconds lies between the limit of 1 s and the 30 s the script would sleep. It allows for
    // a slow machine and still fails if the extractor waits for the script to finish.
    EXPECT_LT(took, std::chrono::seconds(10));
    // Text and error go into one string, so a single comparison serves both cases and a failure
    // prints what came back.
    const auto got = text ? text.value() : error_text(text.error());
    EXPECT_NE(got.find(c.expected), std::string::npos) << got;
  }
  // The hung converter was killed and reaped, not left running.
  std::ifstream pid_in(pid_file);
  pid_t pid = 0;
  ASSERT_TRUE(pid_in >> pid);
  // Signal 0 sends nothing and only tests whether the process exists. A killed process that nobody
  // has waited for would still be found, so ESRCH shows that it was reaped as well.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// The type is returned in lower case, so REPORT.PDF is treated like a .pdf file.
TEST(knowledge_extract_test, document_types_come_from_the_last_dot_of_the_name) {
  EXPECT_EQ(document_type_of("notes.final.md"), "md");
  EXPECT_EQ(document_type_of("REPORT.PDF"), "pdf");
  EXPECT_EQ(document_type_of("README"), "");
  EXPECT_TRUE(is_supported_document_type("docx"));
  EXPECT_FALSE(is_supported_document_type("exe"));
}

TEST(knowledge_segmenter_test, splits_on_paragraphs_and_sentences_with_positions_and_character_counts) {
  const std::string text =
      "# 标题\n\n第一句话。第二句话！\n\nA wrapped\nEnglish line. And another one.\n\n\n" + std::string(700, 'x');
  // A target of 20 characters and a limit of 40. The 20 segments are the two asserted in full
  // below plus 18 pieces of the run of x.
  const auto segments = split_into_segments(text, SegmentLimits{20, 40});
  ASSERT_EQ(segments.size(), 20u);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    SCOPED_TRACE(segments[i].content);
    EXPECT_EQ(segments[i].position, static_cast<int>(i));
    // Despite its name, word_count holds characters, not words or bytes; a Chinese character
    // counts as one although it takes three bytes in UTF-8.
    EXPECT_EQ(segments[i].word_count, static_cast<int>(count_characters(segments[i].content)));
    EXPECT_LE(segments[i].word_count, 40);
    EXPECT_GT(segments[i].word_count, 0);
  }
  // Short paragraphs join until the target: a heading travels with the text under it, each
  // paragraph on its own line; Chinese sentences join without a space, wrapped lines with one.
  EXPECT_EQ(segments[0].content, "# 标题\n第一句话。第二句话！\nA wrapped English line.");
  // No sentence is cut in two when it fits.
  EXPECT_EQ(segments[1].content, "And another one.");
  // A run longer than the limit is cut at it: 700 = 17 × 40 + 20.
  EXPECT_EQ(segments[2].content, std::string(40, 'x'));
  EXPECT_EQ(segments.back().content, std::string(20, 'x'));
}

// The line break falls between 签 and 的. Putting a space there, as for wrapped English, would split
// the phrase and make the count 18 instead of 17.
TEST(knowledge_segmenter_test, joins_wrapped_chinese_lines_without_spaces) {
  const auto segments = split_into_segments("监督学习使用带标签\n的数据进行训练。");
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].content, "监督学习使用带标签的数据进行训练。");
  EXPECT_EQ(segments[0].word_count, 17);
}

// Chinese text is cut into overlapping runs of three characters: the six of the first question
// give four. English words stay whole and are lower-cased. Words under three characters, such as
// "is", "hi" or 学习, are dropped because a trigram index cannot match them. Quotes in the question
// are removed, so they cannot upset the quotes around each term of the query.
TEST(knowledge_search_test, questions_become_trigram_queries) {
  const struct {
    const char* question;
    const char* query;
  } cases[] = {
      {"什么是过拟合？", R"("什么是" OR "么是过" OR "是过拟" OR "过拟合")"},
      {"What is Overfitting?", R"("what" OR "overfitting")"},
      {"AI 与 ML", ""},
      {"say \"hi\" loudly", R"("say" OR "loudly")"},
      {"学习 学习率", R"("学习率")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(trigram_query(c.question), c.query);
  }
}

}  // namespace
}  // namespace quorvel::services::testing
