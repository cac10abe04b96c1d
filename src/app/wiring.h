#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "ports/event_emitter.h"

namespace qm {

class ProfileStore;
class JsonRunHistoryStore;
class JsonRunResultStore;
class CrawlEngine;
class SitemapEngine;
class RecheckEngine;

// The stores and engines the start-up wiring made, with the collaborators
// the engines share. Parts that failed to open stay empty.
struct Wiring {
  std::shared_ptr<qm::ProfileStore> ProfileStore;
  std::shared_ptr<JsonRunHistoryStore> HistoryStore;
  std::shared_ptr<JsonRunResultStore> ResultStore;
  std::shared_ptr<qm::CrawlEngine> CrawlEngine;
  std::shared_ptr<qm::SitemapEngine> SitemapEngine;
  std::shared_ptr<qm::RecheckEngine> RecheckEngine;
  std::shared_ptr<void> Collaborators;  // keeps the engines' collaborators alive
};

// Opens the three stores in `dataDir` in order and builds both engines,
// publishing each part as soon as it exists. A store that fails to open
// prints "[warn] <Store> の初期化に失敗: <error>" and ends the wiring.
void wireApp(const std::string& dataDir, ports::EventEmitter* emitter, std::atomic<std::shared_ptr<Wiring>>& published);

}  // namespace qm
