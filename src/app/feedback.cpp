#include "app/feedback.h"

#include <algorithm>
#include <filesystem>

#include "app/build_info.h"
#include "app/ipc.h"
#include "base/file_io.h"
#include "base/text.h"
#include "base/timestamp.h"
#include "base/uuid.h"
#include "http/client.h"

namespace qm {
namespace {

constexpr const char* kInstanceIdFile = "instance_id.txt";
// An identifier is a UUID of 36 characters; a file longer than this is damaged and not read.
constexpr size_t kMaxInstanceIdFileBytes = 1024;
constexpr size_t kMaxInstanceIdBytes = 64;

// Printable ASCII of at most kMaxInstanceIdBytes, so that it goes out as written.
bool isUsableInstanceId(std::string_view id) {
  return !id.empty() && id.size() <= kMaxInstanceIdBytes &&
         std::ranges::all_of(id, [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The service normally answers at once; the time limit keeps a dead network from holding the form for
// ever. Redirects are followed, up to 30 (the default of current libcurl); proxies are the system's.
http::Request feedbackRequest(const std::string& endpoint) {
  return {.URL = endpoint,
          .Timeout = std::chrono::seconds(60),
          .FollowRedirects = true,
          .MaxRedirects = 30,
          .Proxy = http::ProxyUse::System};
}

}  // namespace

Result<std::string> getOrCreateInstanceID(const std::string& dataDir) {
  std::string path = (std::filesystem::path(dataDir) / kInstanceIdFile).string();
  // A missing, oversized or malformed identifier is made anew.
  if (auto content = readWholeFile(path, kMaxInstanceIdFileBytes)) {
    std::string_view id = trimSpace(*content);
    if (isUsableInstanceId(id)) return std::string(id);
  }
  std::string id = newUuid();
  if (auto made = createDirectories(dataDir); !made) return std::unexpected(made.error());
  if (auto written = writeFileAtomically(path, id, 0600); !written) return std::unexpected(written.error());
  return id;
}

std::string feedbackTimestamp() {
  Timestamp now = Timestamp::Now();
  now.Nanos = 0;
  return now.ToRfc3339();
}

Json feedbackBody(const std::string& instanceId, const std::string& timestamp, const std::string& message) {
  Json payload = Json::object();
  payload["product"] = "quillmarsh";
  payload["message"] = message;
  Json body = Json::object();
  body["appInstanceId"] = instanceId;
  body["appVersion"] = build::kVersion;
  body["timestamp"] = timestamp;
  body["payload"] = std::move(payload);
  return body;
}

FeedbackSender::FeedbackSender(std::string endpoint, std::function<std::string()> resolveDataDir)
    : endpoint_(std::move(endpoint)), resolveDataDir_(std::move(resolveDataDir)) {}

Json FeedbackSender::Submit(const std::string& message) const {
  auto id = getOrCreateInstanceID(resolveDataDir_());
  if (!id) return errorEnvelope(kCodeInternal, "端末IDの取得に失敗しました");
  std::string body = writeJson(feedbackBody(*id, feedbackTimestamp(), message), JsonStyle::Compact);
  Result<int64_t> status = http::makeClient()->Post(feedbackRequest(endpoint_), "application/json", body);
  if (!status) return errorEnvelope(kCodeInternal, "送信に失敗しました。ネットワーク接続を確認してください。");
  if (*status != 200) return errorEnvelope(kCodeInternal, "サーバーエラー（" + std::to_string(*status) + "）");
  return Json::object();
}

}  // namespace qm
