/*
 * Implements the single run slot. TryStart claims the slot under the mutex and starts the body on
 * a fresh thread. Stop and Shutdown cancel through a copied cancel function outside the lock.
 * release frees the slot, either from Emit on the end event or when the body returns. Because
 * release compares run identifiers, a late event or return from an earlier run cannot free a newer
 * one.
 */
#include "app/run_slot.h"

#include <utility>

#include "ports/event_emitter.h"

namespace qm {
namespace {

std::string runIdOf(const Json& payload) {
  auto found = payload.find("run_id");
  return found != payload.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Json toJson(const ActiveRun& run) {
  Json json = Json::object();
  json["run_id"] = run.RunID;
  json["profile_id"] = run.ProfileID;
  json["profile_name"] = run.ProfileName;
  json["mode"] = run.Mode;
  json["started_at"] = run.StartedAt.ToRfc3339();
  // Progress is left out of the JSON until the first progress event has arrived.
  if (!run.Progress.is_null()) json["progress"] = run.Progress;
  return json;
}

RunSlot::~RunSlot() { Shutdown(); }

bool RunSlot::Busy() const {
  std::lock_guard lock(mu_);
  return active_.has_value();
}

std::optional<ActiveRun> RunSlot::Active() const {
  std::lock_guard lock(mu_);
  return active_;
}

bool RunSlot::TryStart(ActiveRun run, const CancelToken& parent, std::function<void(const CancelToken&)> body,
                       std::optional<FileLock> guard) {
  std::lock_guard lock(mu_);
  if (active_) return false;
  std::string runId = run.RunID;
  active_ = std::move(run);
  guard_ = std::move(guard);
  cancel_ = CancelSource(parent);
  // Joining on the new thread keeps the start command from waiting, and no thread joins itself.
  thread_ = std::jthread([this, previous = std::move(thread_), token = cancel_.Token(), runId = std::move(runId),
                          body = std::move(body)]() mutable {
    // Resetting previous joins the earlier run's thread before this body starts, so two run bodies
    // never overlap.
    previous = std::jthread();
    body(token);
    // Frees the slot when the engine returned without an end event. If the end event already freed
    // it, or a newer run now holds it, the RunID check makes this a no-op.
    release(runId);
  });
  return true;
}

void RunSlot::Stop(const std::string& runId) {
  std::function<void()> cancel;
  {
    std::lock_guard lock(mu_);
    if (!active_ || active_->RunID != runId) return;
    cancel = cancel_.CancelFunction();
  }
  cancel();  // outside the lock: cancelling runs the run's stop callbacks
}

void RunSlot::Shutdown() {
  std::jthread thread;
  std::function<void()> cancel;
  {
    std::lock_guard lock(mu_);
    thread = std::move(thread_);
    cancel = cancel_.CancelFunction();
  }
  cancel();
  // The join comes only after the lock is dropped, so the thread's release and Emit can still take
  // mu_ while it finishes.
  thread = std::jthread();  // joins: the run's finishing step completes first
}

void RunSlot::release(const std::string& runId) {
  std::lock_guard lock(mu_);
  if (active_ && active_->RunID == runId) {
    active_.reset();
    guard_.reset();
  }
}

void RunSlot::Emit(const std::string& name, const Json& payload) {
  std::string runId = runIdOf(payload);
  if (ports::isRunEndEvent(name)) {
    release(runId);
  } else if (name == ports::kEventProgress) {
    std::lock_guard lock(mu_);
    if (active_ && active_->RunID == runId) active_->Progress = payload;
  }
  if (page_ != nullptr) page_->Emit(name, payload);
}

}  // namespace qm
