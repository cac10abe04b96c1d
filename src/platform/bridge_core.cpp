/*
 * Implements the page bridge. Page text is decoded into a ready notice, an unusable call or a
 * call. Calls run on the worker pool and come back as resolve scripts, and emitted events become
 * emit scripts. All queues sit behind mutex_: heldEvents_ keeps events until the page is ready,
 * outbox_ keeps scripts for the UI thread to take, and pageGeneration_ tags answers so that those
 * meant for a reloaded page are dropped. wake() runs only after the lock has been released.
 */
#include "platform/bridge_core.h"

#include "base/text.h"

namespace qm {

bool isAppPageUri(std::string_view uri) {
  return uri.starts_with(kAppOrigin) && uri.size() > kAppOrigin.size() && uri[kAppOrigin.size()] == '/';
}

bool isWebAddress(std::string_view uri) {
  return startsWithIgnoringAsciiCase(uri, "http://") || startsWithIgnoringAsciiCase(uri, "https://");
}

Result<PageMessage> decodePageMessage(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed) return std::unexpected(Error::Wrap("page message is not JSON", parsed.error()));
  const Json& message = *parsed;
  if (!message.is_object()) return std::unexpected(Error("page message is not an object"));

  auto ready = message.find("ready");
  // Only a ready value of exactly true is the notice. {"ready":false} falls through and then fails
  // for lack of an id.
  if (ready != message.end() && *ready == true) return PageReady{};

  auto id = message.find("id");
  // A text id such as "7" fails as well, because without a numeric id no answer can be addressed.
  if (id == message.end() || !id->is_number()) return std::unexpected(Error("page message has no numeric id"));

  auto method = message.find("method");
  // From here on the id is known, so each fault becomes a PageBadCall that gets an answer rather
  // than a failure.
  if (method == message.end() || !method->is_string()) return PageBadCall{*id, "method is not a text"};
  auto args = message.find("args");
  // A call with no args runs with an empty list.
  if (args == message.end()) return PageCall{*id, method->get<std::string>(), Json::array()};
  if (!args->is_array()) return PageBadCall{*id, "args is not a list"};
  return PageCall{*id, method->get<std::string>(), *args};
}

Json internalErrorEnvelope(std::string_view message) {
  return Json{{"error", Json{{"code", "INTERNAL"}, {"message", message}}}};
}

std::optional<std::string> dispatchCommand(const CommandDispatcher& dispatch, std::string_view method,
                                           const Json& args) {
  // The catch takes any exception, including ones not derived from std::exception, and keeps only
  // the method name in the message.
  try {
    return dispatch(method, args);
  } catch (...) {
    // What the command was doing stays out of the answer: the page learns only that it failed.
    return writeJson(internalErrorEnvelope("コマンド「" + std::string(method) + "」の実行中に内部エラーが発生しました"),
                     JsonStyle::Compact);
  }
}

Json answerCall(const CommandDispatcher& dispatch, std::string_view method, const Json& args) {
  std::optional<std::string> envelope = dispatchCommand(dispatch, method, args);
  // nullopt from the dispatcher means no command has that name.
  if (!envelope) return internalErrorEnvelope("コマンド「" + std::string(method) + "」はありません");
  auto parsed = parseJson(*envelope);
  // A command whose text is not JSON, or is JSON but not an object, is answered with an internal
  // error instead.
  if (!parsed || !parsed->is_object()) {
    return internalErrorEnvelope("コマンド「" + std::string(method) + "」の応答を読めません");
  }
  return *parsed;
}

std::string resolveScript(const Json& id, const Json& envelope) {
  return "window.__quillmarsh.resolve(" + writeJson(id, JsonStyle::Compact) + "," +
         writeJson(envelope, JsonStyle::Compact) + ");";
}

std::string emitScript(std::string_view name, const Json& payload) {
  return "window.__quillmarsh.emit(" + writeJson(Json(name), JsonStyle::Compact) + "," +
         writeJson(payload, JsonStyle::Compact) + ");";
}

Bridge::Bridge(CommandDispatcher dispatch, std::function<void()> wake, size_t workers)
    : dispatch_(std::move(dispatch)), wake_(std::move(wake)), workers_(workers) {}

Bridge::~Bridge() { Stop(); }

void Bridge::OnPageMessage(std::string_view text) {
  auto message = decodePageMessage(text);
  // A message that cannot be decoded has no usable id and is dropped without any answer.
  if (!message) return;  // nothing to answer

  if (std::holds_alternative<PageReady>(*message)) {
    {
      std::lock_guard lock(mutex_);
      pageReady_ = true;
      // Held events move to the outbox in the order they were emitted, ahead of any event emitted
      // later.
      for (auto& script : heldEvents_) outbox_.push_back({std::move(script), std::nullopt});
      heldEvents_.clear();
    }
    wake();
    return;
  }

  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    // The call keeps the generation current on arrival, so answer() can tell whether the page has
    // been reloaded meanwhile.
    generation = pageGeneration_;
  }
  if (auto* bad = std::get_if<PageBadCall>(&*message)) {
    // An unusable call is answered on this thread, without reaching the workers or the dispatcher.
    answer(bad->ID, internalErrorEnvelope("呼び出しが不正です: " + bad->Reason), generation);
    return;
  }
  auto call = std::get<PageCall>(std::move(*message));
  workers_.Submit([this, call = std::move(call), generation] {
    answer(call.ID, answerCall(dispatch_, call.Method, call.Args), generation);
  });
}

void Bridge::OnPageReset() {
  std::lock_guard lock(mutex_);
  // Raising the generation makes answer() drop results of calls that the old page started and that
  // are still running.
  ++pageGeneration_;
  pageReady_ = false;
  // Events not yet run go to the next page; answers belong to the old one.
  std::vector<std::string> events;
  for (auto& out : outbox_) {
    if (!out.PageGeneration) events.push_back(std::move(out.Script));
  }
  outbox_.clear();
  // Held events go after the events not yet run. While the page is not ready, no events reach
  // outbox_, so this keeps emission order.
  events.insert(events.end(), std::make_move_iterator(heldEvents_.begin()), std::make_move_iterator(heldEvents_.end()));
  heldEvents_ = std::move(events);
}

void Bridge::Emit(std::string_view name, const Json& payload) {
  std::string script = emitScript(name, payload);
  {
    std::lock_guard lock(mutex_);
    // While the page is not ready, nothing can be taken, so no wake is sent.
    if (!pageReady_) {
      heldEvents_.push_back(std::move(script));
      return;
    }
    outbox_.push_back({std::move(script), std::nullopt});
  }
  wake();
}

std::vector<std::string> Bridge::TakeScripts() {
  std::vector<std::string> scripts;
  std::lock_guard lock(mutex_);
  for (auto& out : outbox_) {
    // Answers from an older generation are skipped, while events carry no generation and are
    // always taken. The whole outbox is emptied either way.
    if (out.PageGeneration && *out.PageGeneration != pageGeneration_) continue;
    scripts.push_back(std::move(out.Script));
  }
  outbox_.clear();
  return scripts;
}

void Bridge::Stop() { workers_.Stop(); }

void Bridge::answer(const Json& id, const Json& envelope, uint64_t pageGeneration) {
  std::string script = resolveScript(id, envelope);
  {
    std::lock_guard lock(mutex_);
    // The page has reloaded since the call arrived, so its id may already belong to a new call,
    // and the answer is dropped.
    if (pageGeneration != pageGeneration_) return;
    outbox_.push_back({std::move(script), pageGeneration});
  }
  wake();
}

void Bridge::wake() {
  // An empty wake callback is allowed, and in that case nothing is signalled.
  if (wake_) wake_();
}

}  // namespace qm
