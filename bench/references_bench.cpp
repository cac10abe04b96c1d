// Peak memory of a crawl in which every checked URL has the same number of
// references: an index links to `hubs` pages, and each hub links to every one
// of `targets` pages with a text of its own, so each target has `hubs`
// references (one per hub). Served from memory by a loopback server in this
// process, crawled to depth 2 with no pause. Run it with 100 hubs and with 1
// for the memory that 100 references per URL cost over one:
//
//   references_bench <hubs> <targets>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/uuid.h"
#include "real_crawl.h"
#include "testing/loopback_server.h"
#include "testing/process_usage.h"

namespace {

std::string hubPage(int hub, int targets) {
  std::string html = "<!DOCTYPE html><html><body><ul>\n";
  for (int t = 0; t < targets; ++t) {
    html += "<li><a href=\"/t/" + std::to_string(t) + "\">Hub " + std::to_string(hub) + " article " +
            std::to_string(t) + "</a></li>\n";
  }
  return html + "</ul></body></html>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <hubs> <targets>\n", argv[0]);
    return 2;
  }
  const int hubs = std::atoi(argv[1]);
  const int targets = std::atoi(argv[2]);

  qm::LoopbackServer site;
  site.Get("/", [hubs](const qm::LoopbackServer::Request&, qm::LoopbackServer::Response& res) {
    std::string html = "<!DOCTYPE html><html><body>\n";
    for (int h = 0; h < hubs; ++h) html += "<a href=\"/h/" + std::to_string(h) + "\">hub</a>\n";
    res.SetContent(html + "</body></html>\n", "text/html");
  });
  site.Get("/h/(\\d+)", [targets](const qm::LoopbackServer::Request& req, qm::LoopbackServer::Response& res) {
    res.SetContent(hubPage(std::atoi(req.Matches[1].c_str()), targets), "text/html");
  });
  site.Get("/t/(\\d+)", [](const qm::LoopbackServer::Request&, qm::LoopbackServer::Response& res) {
    res.SetContent("<!DOCTYPE html><p>article</p>", "text/html");
  });
  site.Start();
  const long beforeKiB = qm::peakResidentKiB();

  qm::bench::RealCrawl crawl;
  const qm::bench::EndWatcher& events = crawl.Events;
  qm::Profile profile;
  profile.ProfileName = "bench";
  profile.Mode = qm::kModeCrawl;
  profile.Crawl.StartURLs = qm::TextList{"http://127.0.0.1:" + std::to_string(site.Port()) + "/"};
  profile.Crawl.AllowHosts = qm::TextList{"127.0.0.1"};
  profile.Crawl.MaxDepth = 2;
  profile.Crawl.MaxPages = 1000000;
  profile.Check.MaxLinksPerPage = targets + hubs;
  profile.Request.IntervalSeconds = 0;
  profile.Request.TimeoutSeconds = 30;

  const std::string runId = qm::newUuid();
  auto started = std::chrono::steady_clock::now();
  crawl.Engine().Run(qm::CancelToken{}, profile, runId);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::error_code ignored;
  auto fileSize = [&](const std::string& path) { return std::filesystem::file_size(path, ignored) / 1024; };
  std::printf("hubs                 %d\n", hubs);
  std::printf("targets              %d\n", targets);
  std::printf("urls_checked         %ld\n", events.Summary.value("total_checked", 0L));
  std::printf("links_found          %ld\n", events.Summary.value("links_found", 0L));
  std::printf("wall_seconds         %.1f\n", wall);
  std::printf("peak_rss_kib         %ld\n", qm::peakResidentKiB());
  std::printf("peak_rss_before_kib  %ld\n", beforeKiB);
  std::printf("results_file_kib     %ju\n", static_cast<uintmax_t>(fileSize(crawl.Results().FilePath(runId))));
  std::printf("references_file_kib  %ju\n", static_cast<uintmax_t>(fileSize(crawl.Results().LinksFilePath(runId))));
  return 0;
}
