// One check of a hostile page served from 127.0.0.1: a gigabyte of links made
// as it is sent (never held), one link a gigabyte long, and a gzip body that
// expands to two gigabytes of links. Prints, for each case, the links kept, how many bytes the server got
// to send, the wall time and the peak memory of the process during the check.
//
//   hostile_page_bench

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "checker/http_checker.h"
#include "testing/loopback_server.h"
#include "testing/process_usage.h"

namespace {

constexpr size_t kPageSize = size_t{1} << 30;
constexpr size_t kInflatedSize = size_t{2} << 30;

// 64 KiB of page links and image links, numbered from `first`.
std::string linksPiece(size_t first) {
  std::string piece;
  for (size_t i = first; piece.size() < (1 << 16); ++i) {
    piece += "<a href=\"/p" + std::to_string(i) + "\"><img src=\"/i" + std::to_string(i) + ".png\"></a>\n";
  }
  return piece;
}

// A gzip member of `size` bytes of one link written again and again, compressed as it is made.
std::string gzipBomb(size_t size) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string piece;
  while (piece.size() < (1 << 16)) piece += "<a href=\"/p\"><img src=\"/i.png\"></a>\n";
  std::string out;
  char buffer[1 << 16];
  for (size_t made = 0; made < size; made += piece.size()) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    int flush = made + piece.size() >= size ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

struct Case {
  const char* Name;
  const char* Path;
  qm::TextList AllowHosts;
  qm::ports::LinkWants Wants;
};

}  // namespace

int main() {
  std::atomic<size_t> sent = 0;
  const std::string bomb = gzipBomb(kInflatedSize);
  qm::LoopbackServer server;
  server.Get("/links", [&sent](const qm::LoopbackServer::Request&, qm::LoopbackServer::Response& response) {
    response.Stream(kPageSize, "text/html", [&sent](size_t offset, std::string& piece) {
      sent = offset;
      piece = linksPiece(offset);
      piece.resize(std::min(piece.size(), kPageSize - offset));
      return true;
    });
  });
  server.Get("/one-href", [&sent](const qm::LoopbackServer::Request&, qm::LoopbackServer::Response& response) {
    response.Stream(kPageSize, "text/html", [&sent](size_t offset, std::string& piece) {
      sent = offset;
      piece = offset == 0 ? "<a href=\"/" : "";
      piece.resize(std::min(size_t{1} << 16, kPageSize - offset), 'x');
      return true;
    });
  });
  server.Get("/bomb", [&](const qm::LoopbackServer::Request&, qm::LoopbackServer::Response& response) {
    sent = bomb.size();
    response.SetContent(bomb, "text/html");
    response.SetHeader("Content-Encoding", "gzip");
  });
  server.Start();

  // What a crawl asks of an internal page under the default per-page limit, and of an external page.
  const qm::ports::LinkWants crawlPage{.Links = 500, .ResourceLinks = 500};
  const Case cases[] = {
      {"1 GiB page, internal", "/links", {"127.0.0.1"}, crawlPage},
      {"1 GiB page, external", "/links", {"example.org"}, crawlPage},
      {"1 GiB href, internal", "/one-href", {"127.0.0.1"}, crawlPage},
      {"gzip bomb, internal", "/bomb", {"127.0.0.1"}, crawlPage},
  };
  std::printf("gzip body: %zu bytes, inflating to %zu\n", bomb.size(), kInflatedSize);
  std::printf("%-24s %8s %10s %14s %10s %12s\n", "case", "links", "resources", "bytes sent", "seconds", "peak MiB");
  qm::HTTPChecker checker;
  qm::CancelSource run;
  for (const Case& c : cases) {
    qm::Profile profile;
    profile.Crawl.AllowHosts = c.AllowHosts;
    profile.Request.TimeoutSeconds = 10;
    sent = 0;
    qm::resetPeakResident();
    auto start = std::chrono::steady_clock::now();
    auto result = checker.Get(run.Token(), server.URL(c.Path), profile, c.Wants);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!result) return 1;
    std::printf("%-24s %8zu %10zu %14zu %10.3f %12.1f   %s\n", c.Name, result->Links.Links.size(),
                result->Links.ResourceLinks.size(), sent.load(), took.count(),
                static_cast<double>(qm::peakResidentKiB()) / 1024.0, result->Result.Result.c_str());
  }
  return 0;
}
