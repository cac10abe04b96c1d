// Link extraction throughput over real-world HTML: the documentation pages
// installed under /usr/share/doc, read when the benchmark starts. Each page is
// fed in 16 KiB chunks, as a body arrives from the network. When the pages
// come to less than 20 MB, every iteration runs over them several times (the
// "passes" counter says how many).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "html/html_tokenizer.h"
#include "html/page_links.h"
#include "testing/process_usage.h"

namespace {

constexpr const char* kDocRoot = "/usr/share/doc";
constexpr std::size_t kChunkSize = 16 * 1024;
constexpr std::size_t kMinimumBytes = 20'000'000;

struct Corpus {
  std::vector<std::string> Pages;
  std::size_t Bytes = 0;
  std::size_t Passes = 1;  // runs over the pages per iteration, to reach kMinimumBytes
};

const Corpus& corpus() {
  static const Corpus loaded = [] {
    Corpus c;
    std::error_code ec;
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(kDocRoot, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path& path = it->path();
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      const std::string ext = path.extension().string();
      if (ext != ".html" && ext != ".htm") continue;
      std::ifstream in(path, std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      c.Bytes += content.str().size();
      c.Pages.push_back(std::move(content).str());
    }
    if (c.Bytes > 0) c.Passes = std::max<std::size_t>(1, (kMinimumBytes + c.Bytes - 1) / c.Bytes);
    std::cerr << "corpus: " << c.Pages.size() << " HTML pages under " << kDocRoot << ", " << c.Bytes << " bytes, "
              << c.Passes << " pass(es) per iteration\n";
    return c;
  }();
  return loaded;
}

template <class Feed>
void feedInChunks(const std::string& page, Feed&& feed) {
  for (std::size_t at = 0; at < page.size(); at += kChunkSize) feed(std::string_view(page).substr(at, kChunkSize));
}

void BM_ExtractPageLinks(benchmark::State& state) {
  const Corpus& c = corpus();
  if (c.Pages.empty()) {
    state.SkipWithError("no HTML pages under /usr/share/doc");
    return;
  }
  std::size_t links = 0;
  std::size_t resources = 0;
  for (auto _ : state) {
    links = resources = 0;
    for (std::size_t pass = 0; pass < c.Passes; ++pass) {
      for (const std::string& page : c.Pages) {
        qm::PageLinkExtractor extractor;
        feedInChunks(page, [&](std::string_view chunk) { extractor.Feed(chunk); });
        const qm::PageLinks found = extractor.Finish();
        links += found.Links.size();
        resources += found.ResourceLinks.size();
      }
    }
    benchmark::DoNotOptimize(links);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.Bytes * c.Passes));
  state.counters["pages"] = static_cast<double>(c.Pages.size() * c.Passes);
  state.counters["passes"] = static_cast<double>(c.Passes);
  state.counters["links"] = static_cast<double>(links);
  state.counters["resource_links"] = static_cast<double>(resources);
}
BENCHMARK(BM_ExtractPageLinks)->Unit(benchmark::kMillisecond);

// Every token with its text, comments and doctypes: what full tokenizing costs
// compared with the tag-only path that link extraction takes.
class CountingSink final : public qm::HtmlTokenSink {
 public:
  explicit CountingSink(unsigned wanted) : wanted_(wanted) {}
  unsigned Wants() const override { return wanted_; }
  void StartTag(const qm::HtmlTag& tag) override { Tokens += 1 + tag.Attributes.size(); }
  void EndTag(const qm::HtmlTag&) override { ++Tokens; }
  void Text(std::string_view piece) override { TextBytes += piece.size(); }
  void Comment(std::string_view) override { ++Tokens; }
  void Doctype(const qm::HtmlDoctype&) override { ++Tokens; }
  std::size_t Tokens = 0;
  std::size_t TextBytes = 0;

 private:
  unsigned wanted_;
};

void BM_TokenizeEverything(benchmark::State& state) {
  const Corpus& c = corpus();
  if (c.Pages.empty()) {
    state.SkipWithError("no HTML pages under /usr/share/doc");
    return;
  }
  const unsigned all = qm::HtmlTokenSink::WantText | qm::HtmlTokenSink::WantComments | qm::HtmlTokenSink::WantDoctypes;
  for (auto _ : state) {
    for (std::size_t pass = 0; pass < c.Passes; ++pass) {
      for (const std::string& page : c.Pages) {
        CountingSink sink(all);
        qm::HtmlTokenizer tokenizer(sink);
        feedInChunks(page, [&](std::string_view chunk) { tokenizer.Feed(chunk); });
        tokenizer.Finish();
        benchmark::DoNotOptimize(sink.Tokens);
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.Bytes * c.Passes));
}
BENCHMARK(BM_TokenizeEverything)->Unit(benchmark::kMillisecond);

// All pages fed to one tokenizer as a single stream of 10 times the corpus:
// the peak resident size must not grow with the length of the page. Tags are
// counted, not kept, so only the tokenizer's own memory is measured.
void BM_OneHugePageMemory(benchmark::State& state) {
  const Corpus& c = corpus();
  if (c.Pages.empty()) {
    state.SkipWithError("no HTML pages under /usr/share/doc");
    return;
  }
  constexpr std::size_t kRepeats = 10;
  const long before = qm::peakResidentKiB();
  std::size_t tokens = 0;
  for (auto _ : state) {
    CountingSink sink(0);
    qm::HtmlTokenizer tokenizer(sink);
    for (std::size_t r = 0; r < kRepeats; ++r) {
      for (const std::string& page : c.Pages) {
        feedInChunks(page, [&](std::string_view chunk) { tokenizer.Feed(chunk); });
      }
    }
    tokenizer.Finish();
    tokens = sink.Tokens;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.Bytes * kRepeats));
  state.counters["page_MB"] = static_cast<double>(c.Bytes * kRepeats) / 1e6;
  state.counters["tags_and_attributes"] = static_cast<double>(tokens);
  state.counters["peak_rss_growth_KiB"] = static_cast<double>(qm::peakResidentKiB() - before);
}
BENCHMARK(BM_OneHugePageMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
