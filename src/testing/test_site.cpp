#include "testing/test_site.h"

#include <algorithm>
#include <utility>

namespace qm {
namespace {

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
  server_.http().Get(
      ".*", [this](const httplib::Request& request, httplib::Response& response) { serve(request, response); });
  server_.start();
}

std::string TestSite::url(std::string_view path) const { return server_.url(path); }

TestSite& TestSite::page(const std::string& path, const std::vector<std::string>& links,
                         const std::vector<std::string>& images) {
  return html(path, pageHtml(links, images));
}

TestSite& TestSite::html(const std::string& path, std::string body, int status) {
  return file(path, std::move(body), "text/html; charset=utf-8", status);
}

TestSite& TestSite::file(const std::string& path, std::string body, std::string contentType, int status) {
  return handle(path, [body = std::move(body), contentType = std::move(contentType), status](
                          const httplib::Request&, httplib::Response& response) {
    response.status = status;
    response.set_content(body, contentType.c_str());
  });
}

TestSite& TestSite::status(const std::string& path, int status) { return file(path, "", "text/plain", status); }

TestSite& TestSite::redirect(const std::string& path, std::string location, int status) {
  return handle(path, [location = std::move(location), status](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    response.set_header("Location", location);
    response.set_content("<a href=\"" + escapeMarkup(location) + "\">moved</a>", "text/html");
  });
}

TestSite& TestSite::robots(std::string text) { return file("/robots.txt", std::move(text), "text/plain"); }

TestSite& TestSite::sitemap(const std::string& path, const std::vector<std::string>& urls) {
  return file(path, urlsetXml(urls), "application/xml");
}

TestSite& TestSite::sitemapIndex(const std::string& path, const std::vector<std::string>& sitemaps) {
  return file(path, sitemapIndexXml(sitemaps), "application/xml");
}

TestSite& TestSite::handle(const std::string& path, Handler handler) {
  std::lock_guard lock(mu_);
  routes_[path] = std::move(handler);
  return *this;
}

std::string TestSite::pageHtml(const std::vector<std::string>& links, const std::vector<std::string>& images) {
  std::string body = "<!DOCTYPE html>\n<html><head><title>page</title></head><body>\n";
  for (const std::string& link : links) body += "<a href=\"" + escapeMarkup(link) + "\">link</a>\n";
  for (const std::string& image : images) body += "<img src=\"" + escapeMarkup(image) + "\">\n";
  return body + "</body></html>\n";
}

std::string TestSite::urlsetXml(const std::vector<std::string>& urls) { return listXml("urlset", "url", urls); }

std::string TestSite::sitemapIndexXml(const std::vector<std::string>& sitemaps) {
  return listXml("sitemapindex", "sitemap", sitemaps);
}

std::vector<std::string> TestSite::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

int TestSite::hits(const std::string& path) const {
  std::lock_guard lock(mu_);
  return static_cast<int>(std::count(requests_.begin(), requests_.end(), path));
}

void TestSite::serve(const httplib::Request& request, httplib::Response& response) {
  Handler handler;
  {
    std::lock_guard lock(mu_);
    requests_.push_back(request.path);
    auto found = routes_.find(request.path);
    if (found != routes_.end()) handler = found->second;
  }
  // Outside the lock: a handler may add routes or wait for the test.
  if (handler) {
    handler(request, response);
  } else {
    response.status = 404;
    response.set_content("not found", "text/plain");
  }
}

}  // namespace qm
