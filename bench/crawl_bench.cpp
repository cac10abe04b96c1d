// One whole crawl run of a site, with the application's real checker,
// normaliser, stores and report generator, as the desktop application would
// run it with no pause between requests. Prints what it checked, how long it
// took and the CPU time it used; crawl_bench.sh serves the site and adds the
// peak memory.
//
//   crawl_bench <start URL> <allowed host> [--resources]
//
// With CRAWL_BENCH_KEEP=<folder>, the run's data folder (stored results,
// references, reports, history) is copied there, to compare the bytes that two
// builds write.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/path_text.h"
#include "base/uuid.h"
#include "real_crawl.h"
#include "testing/process_usage.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <start URL> <allowed host> [--resources]\n", argv[0]);
    return 2;
  }
  bool resources = argc > 3 && std::strcmp(argv[3], "--resources") == 0;

  qm::bench::RealCrawl crawl;
  const qm::bench::EndWatcher& events = crawl.Events;
  qm::Profile profile;
  profile.ProfileName = "bench";
  profile.Mode = qm::kModeCrawl;
  profile.Crawl.StartURLs = qm::TextList{argv[1]};
  profile.Crawl.AllowHosts = qm::TextList{argv[2]};
  profile.Crawl.MaxDepth = 2;
  profile.Crawl.MaxPages = 100000;
  profile.Check.MaxLinksPerPage = 2000;  // the index of the largest site links to 1,000 sections
  profile.Check.NonHTMLResources = resources;
  profile.Check.RespectRobots = true;
  profile.Request.IntervalSeconds = 0;
  profile.Request.TimeoutSeconds = 10;
  profile.Output.CSV = true;
  profile.Output.OutputDir = crawl.DataDir() + "/reports";

  double cpuBefore = qm::processCpuSeconds();
  auto started = std::chrono::steady_clock::now();
  crawl.Engine().Run(qm::CancelToken{}, profile, qm::newUuid());
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  double cpu = qm::processCpuSeconds() - cpuBefore;

  if (const char* keep = std::getenv("CRAWL_BENCH_KEEP"); keep != nullptr && *keep != '\0') {
    std::error_code failed;
    std::filesystem::copy(qm::pathFromUtf8(crawl.DataDir()), qm::pathFromUtf8(keep),
                          std::filesystem::copy_options::recursive, failed);
    if (failed) std::fprintf(stderr, "crawl_bench: the data folder was not copied: %s\n", failed.message().c_str());
  }

  long checked = events.Summary.value("total_checked", 0L);
  std::printf("status            %s\n", events.Status.c_str());
  std::printf("urls_checked      %ld\n", checked);
  std::printf("pages_checked     %ld\n", events.Summary.value("pages_checked", 0L));
  std::printf("problem_urls      %ld\n", events.Summary.value("problem_urls_unique", 0L));
  std::printf("links_found       %ld\n", events.Summary.value("links_found", 0L));
  std::printf("wall_seconds      %.3f\n", wall);
  std::printf("urls_per_second   %.0f\n", checked / wall);
  std::printf("cpu_seconds       %.3f\n", cpu);
  std::printf("cpu_s_per_1000    %.3f\n", checked > 0 ? cpu * 1000.0 / static_cast<double>(checked) : 0.0);
  return events.Status.empty() ? 1 : 0;
}
