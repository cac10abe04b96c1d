#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "testing/loopback_server.h"

namespace qm {

// A small web site on 127.0.0.1 for whole-run tests: HTML pages with links,
// files, status codes, redirects, robots.txt and sitemaps. It serves from the
// moment it is made; routes may be added at any time. Unknown paths answer 404.
class TestSite {
 public:
  using Handler = LoopbackServer::Handler;

  TestSite();
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  // "http://127.0.0.1:<port>" followed by `path`.
  [[nodiscard]] std::string URL(std::string_view path = "") const;
  [[nodiscard]] int Port() const { return server_.Port(); }
  // "127.0.0.1", the host name a profile allows.
  [[nodiscard]] static std::string Host() { return "127.0.0.1"; }

  // An HTML page with an a element for each of `links` and an img element for each of `images`.
  TestSite& Page(const std::string& path, const std::vector<std::string>& links = {},
                 const std::vector<std::string>& images = {});
  TestSite& HTML(const std::string& path, std::string body, int status = 200);
  TestSite& File(const std::string& path, std::string body, std::string contentType, int status = 200);
  // An empty plain-text answer with `status`.
  TestSite& Status(const std::string& path, int status);
  TestSite& Redirect(const std::string& path, std::string location, int status = 302);
  TestSite& Robots(std::string text);
  // A sitemap listing `urls`, and an index listing `sitemaps`, served as XML.
  TestSite& Sitemap(const std::string& path, const std::vector<std::string>& urls);
  TestSite& SitemapIndex(const std::string& path, const std::vector<std::string>& sitemaps);
  TestSite& Handle(const std::string& path, Handler handler);

  [[nodiscard]] static std::string PageHTML(const std::vector<std::string>& links,
                                            const std::vector<std::string>& images = {});
  [[nodiscard]] static std::string UrlsetXML(const std::vector<std::string>& urls);
  [[nodiscard]] static std::string SitemapIndexXML(const std::vector<std::string>& sitemaps);

  // The paths requested so far, in order of arrival.
  [[nodiscard]] std::vector<std::string> Requests() const;
  [[nodiscard]] int Hits(const std::string& path) const;

 private:
  void serve(const LoopbackServer::Request& request, LoopbackServer::Response& response);

  mutable std::mutex mu_;
  std::map<std::string, Handler> routes_;
  std::vector<std::string> requests_;
  LoopbackServer server_;
};

}  // namespace qm
