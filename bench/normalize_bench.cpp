// Cost of CanonicalURLNormalizer::Normalize per link, over the links (a href, and the
// img, link and script addresses) of the HTML files installed under
// /usr/share/doc, each resolved against the page it was found on as if that
// page were served from http://docs.example/.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "html/page_links.h"
#include "model/profile.h"
#include "normalizer/url_normalizer.h"

namespace {

constexpr const char* kDocRoot = "/usr/share/doc";

// Base points into Corpus::Bases, at the address of the page the link was found on.
struct Link {
  std::string Raw;
  const std::string* Base;
};

struct Corpus {
  std::vector<std::string> Bases;  // one per page; links point into it
  std::vector<Link> Links;
};

const Corpus& corpus() {
  static const Corpus loaded = [] {
    Corpus c;
    std::vector<std::pair<std::string, std::vector<std::string>>> pages;
    std::error_code ec;
    // The walk stops at the first filesystem error, keeping the pages read so far.
    for (auto it = std::filesystem::recursive_directory_iterator(kDocRoot, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const auto& path = it->path();
      if (!it->is_regular_file(ec) || (path.extension() != ".html" && path.extension() != ".htm")) continue;
      std::ifstream in(path, std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      // The page's path under kDocRoot becomes its path on the made-up host, so relative links
      // resolve as they would on a served copy.
      std::string base = "http://docs.example/" + std::filesystem::relative(path, kDocRoot).generic_string();
      qm::PageLinks found = qm::extractPageLinks(content.str());
      std::vector<std::string> values = std::move(found.Links);
      values.insert(values.end(), found.ResourceLinks.begin(), found.ResourceLinks.end());
      pages.emplace_back(std::move(base), std::move(values));
    }
    // Pages are gathered first so the exact count is known; reserving it means push_back never
    // reallocates, which keeps every &c.Bases.back() pointer stored in Links valid.
    c.Bases.reserve(pages.size());
    for (auto& [base, values] : pages) {
      c.Bases.push_back(std::move(base));
      for (auto& value : values) c.Links.push_back({std::move(value), &c.Bases.back()});
    }
    return c;
  }();
  return loaded;
}

void normalizeCorpus(benchmark::State& state, const qm::ExcludeConfig& exclude) {
  const Corpus& links = corpus();
  if (links.Links.empty()) {
    state.SkipWithError("no HTML links found under /usr/share/doc");
    return;
  }
  const qm::CanonicalURLNormalizer normalizer;
  size_t failures = 0;
  for (auto _ : state) {
    // Reset each iteration, so the rejected counter reports one pass over the links, not a total.
    failures = 0;
    for (const Link& link : links.Links) {
      auto result = normalizer.Normalize(link.Raw, *link.Base, exclude);
      failures += result ? 0 : 1;
      benchmark::DoNotOptimize(result);
    }
  }
  const auto count = static_cast<double>(links.Links.size());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * links.Links.size()));
  state.counters["links"] = count;
  state.counters["rejected"] = static_cast<double>(failures);
  // The count is multiplied by iterations, divided by seconds, then inverted: 100,000 links over
  // 10 iterations in 2 s is 500,000 per second, printed as 2000ns per link.
  state.counters["per_link"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An empty ExcludeConfig measures normalizing with no query-key rules.
void BM_NormalizeDocLinks(benchmark::State& state) { normalizeCorpus(state, {}); }

void BM_NormalizeDocLinksWithQueryRules(benchmark::State& state) {
  qm::ExcludeConfig exclude;
  exclude.RemoveQueryKeys = {"utm_source", "utm_medium", "sessionid"};
  normalizeCorpus(state, exclude);
}

BENCHMARK(BM_NormalizeDocLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeDocLinksWithQueryRules)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
