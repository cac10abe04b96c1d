// Sequential checks per second of a small HTML page served by an in-process
// test server on 127.0.0.1, next to the same server fetched by a bare
// kept-alive client, which shows how fast the server can go.
#include <benchmark/benchmark.h>

#include <string>

#include "checker/http_checker.h"
#include "testing/loopback_client.h"
#include "testing/loopback_server.h"

namespace {

// About 2 KB with 24 links, like a small site's page.
std::string smallPage() {
  std::string page =
      "<!doctype html><html><head><title>Small page</title>"
      "<link rel=stylesheet href=/site.css><script src=/app.js></script></head><body><ul>";
  for (int i = 0; i < 20; ++i) {
    page += "<li><a href=\"/articles/" + std::to_string(i) + "\">Article number " + std::to_string(i) + "</a></li>";
  }
  page += "</ul><img src=/logo.png alt=logo><a href=https://other.example/>elsewhere</a></body></html>";
  return page;
}

class PageServer {
 public:
  PageServer() : page_(smallPage()) {
    server_.Get("/page", [this](const qm::LoopbackServer::Request&, qm::LoopbackServer::Response& res) {
      res.SetContent(page_, "text/html; charset=utf-8");
    });
    server_.Start();
  }
  [[nodiscard]] std::string URL() const { return server_.URL("/page"); }
  [[nodiscard]] int Port() const { return server_.Port(); }

 private:
  std::string page_;
  qm::LoopbackServer server_;
};

void BM_CheckSmallPage(benchmark::State& state) {
  PageServer server;
  qm::HTTPChecker checker;
  qm::CancelSource run;
  qm::Profile profile;
  profile.Crawl.AllowHosts = {"127.0.0.1"};
  profile.Request.TimeoutSeconds = 5;
  for (auto _ : state) {
    auto result = checker.Get(run.Token(), server.URL(), profile, qm::ports::kEveryLink);
    if (!result || result->Result.Result != "ok" || result->Links.Links.size() != 21) {
      state.SkipWithError("check failed");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckSmallPage)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The server's own pace: the same request over one kept-alive connection, body discarded.
void BM_ServerBaseline(benchmark::State& state) {
  PageServer server;
  qm::LoopbackSession client(server.Port());
  const qm::LoopbackRequest request("GET", "/page", {{"Accept-Encoding", "gzip"}, {"User-Agent", "baseline"}});
  for (auto _ : state) {
    auto response = client.Send(request);
    if (response.Status != 200) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(response);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServerBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
