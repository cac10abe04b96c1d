/*
 * Builds TestSite on a LoopbackServer whose one catch-all route passes every request to serve.
 * serve logs the path and looks it up in a map of handlers guarded by mu_, keyed by exact path.
 * Each builder wraps its content into a handler through File or Handle, replaces any earlier route
 * for the same path and returns *this for chaining. Static helpers build HTML pages and sitemap
 * XML with escaped values.
 */
#include "testing/test_site.h"

#include <algorithm>
#include <utility>

namespace qm {
namespace {

// Single quotes stay as they are; every attribute written here uses double quotes.
std::string escapeMarkup(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// E.g. root "urlset", entry "url" and locs {"a&b"} give one line "<url><loc>a&amp;b</loc></url>"
// inside an urlset element with the sitemap namespace.
std::string listXml(std::string_view root, std::string_view entry, const std::vector<std::string>& locs) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(root) +
                    " xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  for (const std::string& loc : locs) {
    xml += "  <" + std::string(entry) + "><loc>" + escapeMarkup(loc) + "</loc></" + std::string(entry) + ">\n";
  }
  return xml + "</" + std::string(root) + ">\n";
}

}  // namespace

TestSite::TestSite() {
  // ".*" matches every path, so routing happens in serve and routes may change while the server
  // runs; server_ is the last member, so it is destroyed before the routes_ and mu_ that serve
  // uses.
  server_.Get(".*", [this](const LoopbackServer::Request& request, LoopbackServer::Response& response) {
    serve(request, response);
  });
  server_.Start();
}

std::string TestSite::URL(std::string_view path) const { return server_.URL(path); }

TestSite& TestSite::Page(const std::string& path, const std::vector<std::string>& links,
                         const std::vector<std::string>& images) {
  return HTML(path, PageHTML(links, images));
}

TestSite& TestSite::HTML(const std::string& path, std::string body, int status) {
  return File(path, std::move(body), "text/html; charset=utf-8", status);
}

TestSite& TestSite::File(const std::string& path, std::string body, std::string contentType, int status) {
  // Body, type and status are moved into the handler once and answer every request for the path.
  return Handle(path, [body = std::move(body), contentType = std::move(contentType), status](
                          const LoopbackServer::Request&, LoopbackServer::Response& response) {
    response.Status = status;
    response.SetContent(body, contentType);
  });
}

TestSite& TestSite::Status(const std::string& path, int status) { return File(path, "", "text/plain", status); }

TestSite& TestSite::Redirect(const std::string& path, std::string location, int status) {
  return Handle(path, [location = std::move(location), status](const LoopbackServer::Request&,
                                                               LoopbackServer::Response& response) {
    response.Status = status;
    response.SetHeader("Location", location);
    // The location is escaped before it goes into the href; the header gets it unchanged.
    response.SetContent("<a href=\"" + escapeMarkup(location) + "\">moved</a>", "text/html");
  });
}

TestSite& TestSite::Robots(std::string text) { return File("/robots.txt", std::move(text), "text/plain"); }

TestSite& TestSite::Sitemap(const std::string& path, const std::vector<std::string>& urls) {
  return File(path, UrlsetXML(urls), "application/xml");
}

TestSite& TestSite::SitemapIndex(const std::string& path, const std::vector<std::string>& sitemaps) {
  return File(path, SitemapIndexXML(sitemaps), "application/xml");
}

TestSite& TestSite::Handle(const std::string& path, Handler handler) {
  std::lock_guard lock(mu_);
  // operator[] replaces a handler already set for the same path.
  routes_[path] = std::move(handler);
  return *this;
}

std::string TestSite::PageHTML(const std::vector<std::string>& links, const std::vector<std::string>& images) {
  std::string body = "<!DOCTYPE html>\n<html><head><title>page</title></head><body>\n";
  // All links come before all images, each in the given order.
  for (const std::string& link : links) body += "<a href=\"" + escapeMarkup(link) + "\">link</a>\n";
  for (const std::string& image : images) body += "<img src=\"" + escapeMarkup(image) + "\">\n";
  return body + "</body></html>\n";
}

std::string TestSite::UrlsetXML(const std::vector<std::string>& urls) { return listXml("urlset", "url", urls); }

std::string TestSite::SitemapIndexXML(const std::vector<std::string>& sitemaps) {
  return listXml("sitemapindex", "sitemap", sitemaps);
}

std::vector<std::string> TestSite::Requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

int TestSite::Hits(const std::string& path) const {
  std::lock_guard lock(mu_);
  // Paths are recorded without their query, so "/p?x=1" counts as a hit on "/p".
  return static_cast<int>(std::count(requests_.begin(), requests_.end(), path));
}

void TestSite::serve(const LoopbackServer::Request& request, LoopbackServer::Response& response) {
  Handler handler;
  {
    std::lock_guard lock(mu_);
    // Recorded before lookup, so unknown paths that answer 404 still appear in Requests and Hits.
    requests_.push_back(request.Path);
    auto found = routes_.find(request.Path);
    // The handler is copied so that it can run after the lock is released, even if Handle replaces
    // the route meanwhile.
    if (found != routes_.end()) handler = found->second;
  }
  // Outside the lock: a handler may add routes or wait for the test.
  if (handler) {
    handler(request, response);
  } else {
    response.Status = 404;
    response.SetContent("not found", "text/plain");
  }
}

}  // namespace qm
