// Storage costs the user waits for: opening the result screen of a large run
// (one page of 5,000 results) and the profile list and save with 1,000 profiles.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "base/file_io.h"
#include "store/profile_store.h"
#include "store/run_result_store.h"
#include "store/store_files.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

constexpr int64_t kPageSize = 5000;

// A crawl's results as the engines make them: pages, their images and a few problems.
std::vector<CheckResult> crawlResults(int64_t count) {
  std::vector<CheckResult> results;
  results.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    CheckResult r;
    r.SourceURL = "https://www.example.com/blog/2025/03/article-" + std::to_string(i / 40) + "/";
    bool page = i % 3 != 0;
    r.TargetURL = page ? "https://www.example.com/blog/2025/03/article-" + std::to_string(i) + "/?ref=list&page=2"
                       : "https://static.example-cdn.com/images/2025/03/photo-" + std::to_string(i) + ".jpg";
    r.FinalURL = r.TargetURL;
    r.URLType = page ? kInternalHTML : kExternalResource;
    bool broken = i % 97 == 0;
    r.StatusCode = broken ? 404 : 200;
    r.Result = broken ? kLabel404 : kLabelOK;
    r.ResultDetail = std::to_string(r.StatusCode);
    r.Depth = 1 + i % 2;
    r.IsCrawlTarget = page;
    results.push_back(std::move(r));
  }
  return results;
}

// One stored run per size, made once for all benchmarks of that size.
struct StoredRun {
  explicit StoredRun(int64_t count) {
    Store = std::move(*newRunResultStore(Temp.Path().string()));
    if (!Store->Save("run", crawlResults(count))) std::abort();
    Path = Store->FilePath("run");
    Bytes = readWholeFile(Path)->size();
  }
  TempDir Temp;
  std::unique_ptr<JsonRunResultStore> Store;
  std::string Path;
  size_t Bytes = 0;
};

StoredRun& storedRun(int64_t count) {
  static std::map<int64_t, std::unique_ptr<StoredRun>> runs;
  auto& run = runs[count];
  if (!run) run = std::make_unique<StoredRun>(count);
  return *run;
}

void BM_ResultPage(benchmark::State& state) {
  auto& run = storedRun(state.range(0));
  for (auto _ : state) {
    auto page = run.Store->Get("run", kPageSize, kPageSize);
    if (!page || page->Results.size() != static_cast<size_t>(kPageSize)) state.SkipWithError("wrong page");
    benchmark::DoNotOptimize(page);
  }
  state.counters["file_MB"] = static_cast<double>(run.Bytes) / 1e6;
}
BENCHMARK(BM_ResultPage)->Arg(12000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: reading the file and nothing else.
void BM_ResultFileReadOnly(benchmark::State& state) {
  auto& run = storedRun(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(readWholeFile(run.Path));
}
BENCHMARK(BM_ResultFileReadOnly)->Arg(12000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What paging would cost with every result decoded into a tree.
void BM_ResultFileFullDecode(benchmark::State& state) {
  auto& run = storedRun(state.range(0));
  for (auto _ : state) {
    auto bytes = readWholeFile(run.Path);
    benchmark::DoNotOptimize(store::parseList<CheckResult>(*bytes));
  }
}
BENCHMARK(BM_ResultFileFullDecode)->Arg(100000)->Unit(benchmark::kMillisecond);

// A profiles folder with `count` numbered profiles.
struct ProfileFolder {
  explicit ProfileFolder(int64_t count) {
    Store = std::move(*newProfileStore(Temp.Path().string()));
    for (int64_t i = 0; i < count; ++i) {
      Profile p;
      p.ProfileName = "Site " + std::to_string(i);
      p.Mode = kModeCrawl;
      p.Crawl.StartURLs = {"https://site-" + std::to_string(i) + ".example/"};
      p.Crawl.AllowHosts = {"site-" + std::to_string(i) + ".example"};
      p.Exclude.Paths = {"/admin", "/cart"};
      p.Output = {true, false, "~/Downloads", true, true};
      auto saved = Store->Save(p);
      if (!saved) std::abort();
      if (i == 0) First = *saved;
    }
  }
  TempDir Temp;
  std::unique_ptr<ProfileStore> Store;
  Profile First;
};

void BM_ProfileList(benchmark::State& state) {
  ProfileFolder folder(state.range(0));
  for (auto _ : state) {
    auto list = folder.Store->List();
    if (!list || list->size() != static_cast<size_t>(state.range(0))) state.SkipWithError("wrong list");
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_ProfileList)->Arg(1000)->Unit(benchmark::kMillisecond);

// Saving an edited profile: the name check reads every profile, then one file is replaced.
void BM_ProfileSave(benchmark::State& state) {
  ProfileFolder folder(state.range(0));
  for (auto _ : state) {
    auto saved = folder.Store->Save(folder.First);
    if (!saved) state.SkipWithError(saved.error().Message().c_str());
  }
}
BENCHMARK(BM_ProfileSave)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm

BENCHMARK_MAIN();
