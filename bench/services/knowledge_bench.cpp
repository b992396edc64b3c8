// Knowledge-base costs, in process: indexing a 300-page PDF and a 5 MB text (extraction,
// segmentation and the FTS5 index), and retrieval latency on a base of 10,000 segments.
//
//   quorvel-bench-knowledge [work-dir=/tmp]
// Needs Ghostscript ("gs") to print the PDF.
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chat/knowledge/indexer.hpp"
#include "chat/knowledge/knowledge_store.hpp"
#include "storage/schema.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvel::services;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Rounds to the nearest rank instead of interpolating. With 200 values, p = 0.95 gives 0.95 × 199
// + 0.5 = 189.55, so index 189 of the sorted copy. The list must not be empty, since size() - 1
// would wrap.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

const char* kWords[] = {"garden", "river",  "engine", "market", "winter", "signal", "harbor", "letter", "planet",
                        "forest", "bridge", "copper", "window", "silver", "temple", "orange", "meadow", "castle"};
const char* kChinese[] = {"机器学习", "知识库", "数据", "模型", "训练", "合同", "证据", "发布", "会议", "季度", "报告", "客户"};

// Twelve English words, two Chinese terms and a numbered ending, so both scripts reach the index
// and sentences with different n differ even if the same words are drawn.
std::string sentence(std::mt19937& rng, int n) {
  std::string out;
  for (int i = 0; i < 12; ++i) {
    out += kWords[rng() % std::size(kWords)];
    out += ' ';
  }
  out += kChinese[rng() % std::size(kChinese)];
  out += kChinese[rng() % std::size(kChinese)];
  out += "第" + std::to_string(n) + "条。";
  return out;
}

struct Bench {
  Database db;
  KnowledgeStore store;
  BaseRef base;
};

// Saves the document first and then reads it back, because the callers need the stored reference,
// with its seq, to attach segments. A failed save is passed on as the error.
Result<DocumentRef> new_document(KnowledgeStore& store, const BaseRef& base, const std::string& id, const std::string& name) {
  if (auto saved = store.save_document(base, std::nullopt, id, "bench/" + name, "{\"name\":\"" + name + "\"}", "uploaded");
      !saved) {
    return saved.error();
  }
  return store.document(base, id);
}

// Times index_document alone: the document row is created before the clock starts, and the
// segments are counted after it stops. A failure to create the row prints the error and skips the
// measurement.
void index_file(KnowledgeStore& store, const BaseRef& base, const fs::path& file, const char* label) {
  auto doc = new_document(store, base, file.filename().string(), file.filename().string());
  if (!doc) return (void)std::printf("%s: %s\n", label, error_text(doc.error()).c_str());
  double extract_done = 0;
  const auto start = Clock::now();
  auto done = index_document(store, doc.value(), file, "x", {}, [&](const std::string& name, int percent) {
    // Keeps the time of the first "loading" report at 100 percent, which is taken as the end of
    // extraction; later ones are ignored. It stays 0 if that report never comes.
    if (name == "loading" && percent == 100 && extract_done == 0) extract_done = ms_since(start);
  });
  const auto total = ms_since(start);
  auto segments = store.segments(doc.value().seq);
  std::printf("%-28s %8.0f ms total (extraction %6.0f ms), %zu segments, %.1f MB%s\n", label, total, extract_done,
              segments ? segments.value().size() : 0, static_cast<double>(fs::file_size(file)) / 1e6,
              done ? "" : (" FAILED: " + error_text(done.error())).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  // The pid in the name keeps runs that go on at the same time from sharing a database.
  const fs::path work = fs::path(argc > 1 ? argv[1] : "/tmp") / ("quorvel-bench-knowledge-" + std::to_string(::getpid()));
  fs::create_directories(work);
  auto opened = Database::open((work / "bench.sqlite3").string());
  if (!opened || !migrate(opened.value())) return 1;
  Database db = std::move(opened.value());
  KnowledgeStore store(db);
  (void)store.save_base(std::nullopt, "bench", "{\"name\":\"bench\"}");
  auto base = store.readable_base(std::nullopt, "bench").value();
  // A fixed seed repeats the same words from run to run. The one generator feeds the PDF, the text
  // and the segments in turn, so a change to the draws for one also changes the content of those
  // after it.
  std::mt19937 rng(42);

  // A 300-page PDF, printed by Ghostscript from PostScript: 40 lines a page.
  {
    // The enclosing block closes the stream, and so flushes it, before Ghostscript opens the file.
    std::ofstream ps(work / "book.ps");
    ps << "%!PS\n/Helvetica findfont 9 scalefont setfont\n";
    for (int page = 0; page < 300; ++page) {
      for (int line = 0; line < 40; ++line) {
        std::string text;
        for (int w = 0; w < 10; ++w) text += std::string(kWords[rng() % std::size(kWords)]) + " ";
        // Baselines fall from y = 760 to 760 - 39 × 18 = 58, so the 40th line is still above the
        // bottom edge.
        ps << "50 " << (760 - line * 18) << " moveto (" << text << "line " << line << ".) show\n";
      }
      ps << "showpage\n";
    }
  }
  const auto gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" + (work / "book.pdf").string() +
                  "' '" + (work / "book.ps").string() + "'";
  // If Ghostscript is absent or fails, only the PDF figure is left out and the other measurements
  // still run.
  if (std::system(gs.c_str()) == 0) index_file(store, base, work / "book.pdf", "index 300-page PDF");

  // A 5 MB text of mixed English and Chinese paragraphs.
  {
    std::ofstream txt(work / "large.txt");
    std::size_t bytes = 0;
    // The limit is 5 × 1,048,576 = 5,242,880 bytes. Sizes are UTF-8 bytes, not characters, and the
    // file passes the limit by less than one sentence.
    for (int n = 0; bytes < 5u << 20; ++n) {
      // Every fourth sentence (n = 3, 7, 11) ends in a blank line, which makes paragraphs of four.
      const auto line = sentence(rng, n) + (n % 4 == 3 ? "\n\n" : " ");
      txt << line;
      bytes += line.size();
    }
  }
  index_file(store, base, work / "large.txt", "index 5 MB text");

  // Retrieval on a separate base of exactly 10,000 segments.
  (void)store.save_base(std::nullopt, "search", "{\"name\":\"search\"}");
  auto search_base = store.readable_base(std::nullopt, "search").value();
  std::vector<Segment> segments;
  // Each segment holds two sentences, numbered i and i + 1, so neighbours share a number.
  for (int i = 0; i < 10'000; ++i) segments.push_back({i, sentence(rng, i) + " " + sentence(rng, i + 1), 0});
  auto doc = new_document(store, search_base, "ten-thousand", "segments.txt");
  const auto load = Clock::now();
  (void)store.replace_segments(doc.value(), segments, "x", [](int) {});
  std::printf("%-28s %8.0f ms\n", "insert 10,000 segments", ms_since(load));
  std::vector<double> latencies;
  const char* questions[] = {"机器学习模型如何训练？", "Where is the harbor market?", "合同证据", "winter signal copper",
                             "客户季度报告在哪里？"};
  // The five questions take turns, so each is asked 40 times.
  for (int round = 0; round < 200; ++round) {
    const auto start = Clock::now();
    auto hits = store.search(search_base.seq, questions[round % std::size(questions)], 4);
    // Recorded before the result is looked at, so the printing below is not timed; a search
    // without hits still counts in the percentiles.
    latencies.push_back(ms_since(start));
    if (!hits || hits.value().empty()) std::printf("no hits for a question\n");
  }
  std::printf("%-28s p50 %6.2f ms   p95 %6.2f ms   max %6.2f ms  (200 questions)\n", "retrieve top 4 of 10,000",
              percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0));
  fs::remove_all(work);
  return 0;
}
