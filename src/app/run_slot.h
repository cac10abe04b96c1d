#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/cancel.h"
#include "base/file_lock.h"
#include "base/timestamp.h"
#include "model/json.h"
#include "model/profile.h"
#include "ports/event_emitter.h"

namespace qm {

// What the page may learn of the run under way, for instance after a reload.
struct ActiveRun {
  std::string RunID;
  std::string ProfileID;
  std::string ProfileName;
  RunMode Mode;
  Timestamp StartedAt;
  Json Progress;  // the latest "run:progress" payload; null before the first
};

[[nodiscard]] Json toJson(const ActiveRun& run);

// The one run the application may have under way: its identity, its cancel
// source and its thread. The run's events pass through the slot on their way
// to the page. The slot is freed in one place: by the run's end event, before
// the page sees it (so a start issued on receiving that event is never
// refused), or, should the engine return without one, by its return.
class RunSlot : public ports::EventEmitter {
 public:
  RunSlot() = default;
  ~RunSlot() override;
  RunSlot(const RunSlot&) = delete;
  RunSlot& operator=(const RunSlot&) = delete;

  // Where the events go on to; set before the first run.
  void SetPage(ports::EventEmitter* page) { page_ = page; }

  [[nodiscard]] bool Busy() const;
  [[nodiscard]] std::optional<ActiveRun> Active() const;

  // Runs `body` on the run's own thread with a cancel source below `parent`,
  // unless a run is under way: false then. The new thread first joins the
  // previous run's thread, which has sent its end event and is at most returning.
  // `guard` (the data folder's run lock) is held until the slot is freed.
  bool TryStart(ActiveRun run, const CancelToken& parent, std::function<void(const CancelToken&)> body,
                std::optional<FileLock> guard = std::nullopt);

  // Cancels the run `runId` when it is the one under way. The slot stays
  // taken until the run has ended.
  void Stop(const std::string& runId);

  // Cancels the run under way and waits until its thread has ended.
  void Shutdown();

  void Emit(const std::string& name, const Json& payload) override;

 private:
  void release(const std::string& runId);

  mutable std::mutex mu_;  // guards active_, cancel_ and thread_
  std::optional<ActiveRun> active_;
  std::optional<FileLock> guard_;  // released with the slot
  CancelSource cancel_;
  ports::EventEmitter* page_ = nullptr;
  std::jthread thread_;  // last: joined before the rest of the slot goes
};

}  // namespace qm
