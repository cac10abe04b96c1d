#include "app/feedback.h"

#include <curl/curl.h>

#include <filesystem>

#include "app/build_info.h"
#include "app/ipc.h"
#include "base/file_io.h"
#include "base/text.h"
#include "base/timestamp.h"
#include "base/uuid.h"

namespace qm {
namespace {

constexpr const char* kInstanceIdFile = "instance_id.txt";
// The service normally answers at once; the limit keeps a dead network from holding the form for ever.
constexpr long kRequestTimeoutMs = 60'000;

size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

// POSTs `body` as JSON; the status code, or nullopt when no response arrived.
std::optional<long> postJson(const std::string& url, const std::string& body) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::nullopt;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  if (code == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) return std::nullopt;
  return status;
}

}  // namespace

Result<std::string> getOrCreateInstanceID(const std::string& dataDir) {
  std::string path = (std::filesystem::path(dataDir) / kInstanceIdFile).string();
  if (auto content = readWholeFile(path)) {
    std::string_view id = trimSpace(*content);
    if (!id.empty()) return std::string(id);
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
  std::optional<long> status = postJson(endpoint_, body);
  if (!status) return errorEnvelope(kCodeInternal, "送信に失敗しました。ネットワーク接続を確認してください。");
  if (*status != 200) return errorEnvelope(kCodeInternal, "サーバーエラー（" + std::to_string(*status) + "）");
  return Json::object();
}

}  // namespace qm
