/*
 * Fetches sitemaps, decodes them and walks sitemap indexes into one list of page URLs.
 * SitemapWalk::read downloads one address, gunzips a body that starts with the gzip magic bytes,
 * and reads it as text or XML depending on its path. For an index it recurses into each child
 * whose key is not yet in read_, and keeps failed children as CheckResults. read_ lasts for the
 * whole walk, so a sitemap reached by two routes is fetched once.
 */
#include "site/sitemap_reader.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "base/text.h"
#include "checker/response_rules.h"
#include "normalizer/url.h"
#include "normalizer/url_normalizer.h"
#include "site/site_file.h"

namespace qm {
namespace {

// A text sitemap is named ".txt", or ".txt.gz" when gzipped.
bool pathNamesTextSitemap(const std::string& url) {
  // An address that does not parse is never taken as text, so its body goes to the XML reader.
  Result<URL> parsed = parseURLReference(url);
  if (!parsed) return false;
  const std::string path = toLowerAscii(parsed->DecodedPath());
  return path.ends_with(".txt") || path.ends_with(".txt.gz");
}

// The body as a list of addresses: decompressed when gzip, read as text or XML.
Result<SitemapDocument> decodeSitemap(const std::string& url, std::string_view body) {
  std::string inflated;
  // Decompression follows the two magic bytes alone, whatever the name or content type says.
  if (isGzip(body)) {
    Result<std::string> unpacked = gunzip(body, kMaxDecompressedSitemap);
    if (!unpacked) return std::unexpected(Error::Wrap("sitemap の読み込みに失敗しました", unpacked.error()));
    inflated = std::move(*unpacked);
    body = inflated;
  }
  // The format is chosen after inflating, so /sitemap.txt.gz is gunzipped first and then split
  // into lines.
  if (pathNamesTextSitemap(url)) return SitemapDocument{.Locs = parseTextSitemap(body), .IsIndex = false};
  Result<SitemapDocument> document = parseSitemapBytes(body);
  if (!document) return std::unexpected(Error::Wrap("sitemap のパースに失敗しました", document.error()));
  return document;
}

// A sitemap's identity within a run: its canonical address, or the text as
// written when it does not normalise.
std::string sitemapKey(const std::string& url) {
  // Spellings that normalise alike, such as an upper-case scheme or an added fragment, share one
  // key, so read_ treats them as the same sitemap.
  Result<ports::TargetURL> canonical = CanonicalURLNormalizer().Normalize(url, "", ExcludeConfig{});
  return canonical ? canonical->Text() : url;
}

// A child that could not be read, labelled as a checked URL would be: no
// response is a timeout, an error status keeps its label, and an answer that
// is no usable sitemap (cut short, too large, unparsable, another success
// status) is a server fault with the reason as its detail.
CheckResult failedChild(const std::string& child, const std::string& index, const SitemapFailure& failure) {
  CheckResult result;
  result.SourceURL = index;
  result.TargetURL = child;
  result.FinalURL = child;
  result.StatusCode = failure.Status;
  StatusVerdict verdict = classifyStatus(failure.Status);
  // Having no status, or a broken body, takes precedence over the status: a 200 whose body stopped
  // early becomes a timeout, not 5xx.
  if (failure.Status == 0 || failure.BodyBroke) {
    verdict = {.Result = kLabelTimeout, .ResultDetail = kLabelTimeout};
  } else if (verdict.Result == kLabelOK) {
    verdict = {.Result = kLabel5xx, .ResultDetail = failure.Why.Message()};
  }
  result.Result = std::move(verdict.Result);
  result.ResultDetail = std::move(verdict.ResultDetail);
  return result;
}

}  // namespace

std::vector<std::string> parseTextSitemap(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  std::vector<std::string> urls;
  while (!bytes.empty()) {
    // LF, CR LF or CR alone ends a line; the empty line between CR and LF is skipped.
    size_t end = bytes.find_first_of("\r\n");
    // Each piece is trimmed and dropped when blank, so lines holding only whitespace add nothing.
    std::string_view line = trimSpace(bytes.substr(0, end));
    if (!line.empty()) urls.emplace_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return urls;
}

bool isGzip(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b'; }

Result<std::string> gunzip(std::string_view bytes, size_t maxSize) {
  z_stream stream{};
  // 16 + window bits: gzip framing only.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::unexpected(Error("cannot start gzip decoding"));
  // inflateEnd runs on every return after a successful init, the error paths included.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
  std::string out;
  char buffer[1 << 16];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  while (true) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    int code = inflate(&stream, Z_NO_FLUSH);
    // The bound is checked after each round, so up to one 64 KiB buffer past maxSize is produced
    // before the failure.
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (out.size() > maxSize) {
      return std::unexpected(Error("decompressed sitemap exceeds " + std::to_string(maxSize) + " bytes"));
    }
    if (code == Z_STREAM_END) {
      // Further gzip members follow one another.
      if (stream.avail_in == 0) return out;
      // Bytes remain after a member ended: reset and decode them as the next member, appending to
      // out.
      if (inflateReset(&stream) != Z_OK) return std::unexpected(Error("invalid gzip data"));
      continue;
    }
    // No progress with no input left means the stream ended before its end marker, as with a body
    // cut in half.
    if (code == Z_BUF_ERROR && stream.avail_in == 0) return std::unexpected(Error("unexpected end of gzip data"));
    if (code != Z_OK && code != Z_BUF_ERROR) {
      return std::unexpected(Error(std::string("invalid gzip data: ") + (stream.msg ? stream.msg : "unknown")));
    }
  }
}

Result<std::vector<std::string>> SitemapWalk::Read(const std::string& url, int64_t limit, int level) {
  std::expected<std::vector<std::string>, SitemapFailure> urls = read(url, limit, level);
  if (!urls) return std::unexpected(std::move(urls.error().Why));
  return std::move(*urls);
}

std::expected<std::vector<std::string>, SitemapFailure> SitemapWalk::read(const std::string& url, int64_t limit,
                                                                          int level) {
  // Checked before the key is recorded and before any request; Requested stays false, so the
  // parent records no problem for a child that is nested too deep.
  if (level > kMaxSitemapLevel) return std::unexpected(SitemapFailure{Error("sitemap の入れ子が深すぎます: " + url)});
  // Recorded before downloading, so a child that lists this sitemap back is skipped even while
  // this read is still running.
  read_.insert(sitemapKey(url));

  std::string body;
  SiteFileDownload download =
      downloadSiteFile(url, kSitemapTimeout, kMaxSitemapDownload, cancel_, [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
      });
  const http::Exchange& exchange = download.Exchange;
  // No response head, such as a refused connection: Status stays 0, which failedChild labels as a
  // timeout.
  if (!exchange.Head) {
    return std::unexpected(
        SitemapFailure{.Why = Error::Wrap("sitemap の取得に失敗しました", Error(exchange.Failure)), .Requested = true});
  }
  // Why is a placeholder that every failure path below overwrites; Status is kept for failedChild.
  SitemapFailure failure{.Why = Error(""), .Requested = true, .Status = exchange.Head->Status};
  if (exchange.Head->Status != 200) {
    failure.Why = Error("sitemap が HTTP " + std::to_string(exchange.Head->Status) + " を返しました: " + url);
    return std::unexpected(std::move(failure));
  }
  if (download.TooLarge) {
    failure.Why = Error::Wrap("sitemap の読み込みに失敗しました",
                              Error("sitemap exceeds " + std::to_string(kMaxSitemapDownload) + " bytes"));
    return std::unexpected(std::move(failure));
  }
  if (exchange.Ended != http::Outcome::Completed) {
    failure.Why = Error::Wrap("sitemap の読み込みに失敗しました", Error(exchange.Failure));
    // BodyBroke makes failedChild label this a timeout even though the status was 200.
    failure.BodyBroke = true;
    return std::unexpected(std::move(failure));
  }

  Result<SitemapDocument> document = decodeSitemap(url, body);
  if (!document) {
    failure.Why = document.error();
    return std::unexpected(std::move(failure));
  }
  // A urlset returns all its Locs; limit is applied only between index children.
  if (!document->IsIndex) return std::move(document->Locs);
  body = {};  // not kept while the children are read

  std::vector<std::string> collected;
  for (const std::string& child : document->Locs) {
    // A child already read in this walk is skipped silently, with no pause and no problem
    // recorded.
    if (read_.contains(sitemapKey(child))) continue;
    if (beforeChild_) beforeChild_();
    // Checked after the hook, so a cancel from beforeChild stops the walk before this child is
    // downloaded.
    if (cancel_.stop_requested()) break;
    std::expected<std::vector<std::string>, SitemapFailure> urls =
        read(child, limit - static_cast<int64_t>(collected.size()), level + 1);
    if (cancel_.stop_requested()) break;
    if (!urls) {
      // Only failures that reached a request are recorded; a child that was nested too deep
      // disappears without trace.
      if (urls.error().Requested) FailedChildren.push_back(failedChild(child, url, urls.error()));
      continue;
    }
    collected.insert(collected.end(), std::make_move_iterator(urls->begin()), std::make_move_iterator(urls->end()));
    if (static_cast<int64_t>(collected.size()) >= limit) break;
  }
  return collected;
}

Result<ports::SitemapPages> readSitemap(const std::string& url, int64_t limit, const CancelToken& cancel,
                                        const std::function<void()>& beforeChild) {
  SitemapWalk walk(cancel, beforeChild);
  Result<std::vector<std::string>> urls = walk.Read(url, limit, 0);
  if (!urls) return std::unexpected(urls.error());
  return ports::SitemapPages{.URLs = std::move(*urls), .FailedChildren = std::move(walk.FailedChildren)};
}

}  // namespace qm
