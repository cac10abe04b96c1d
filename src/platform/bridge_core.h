#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "model/json.h"
#include "platform/worker_pool.h"

// The page side of the application without any toolkit in it: what the page
// posts, how a call reaches the commands, and the scripts that answer it.
// The desktop window, the browser mode and the tests share it.
namespace qm {

// The window serves its page from this origin; only its pages reach the commands.
inline constexpr std::string_view kAppOrigin = "app://localhost";

// True for an address below kAppOrigin, such as "app://localhost/index.html".
[[nodiscard]] bool isAppPageUri(std::string_view uri);
// True for an http or https address, which belongs in the user's browser.
[[nodiscard]] bool isWebAddress(std::string_view uri);

// Runs the command `method`; its envelope as JSON text, nullopt when no command has that name.
using CommandDispatcher = std::function<std::optional<std::string>(std::string_view method, const Json& args)>;

// The page has installed window.__quillmarsh and may receive events.
struct PageReady {};
// A command call: the page waits for the answer under `id`.
struct PageCall {
  Json ID;
  std::string Method;
  Json Args;
};
// A call with an id whose method or arguments cannot be used; it is answered with an error.
struct PageBadCall {
  Json ID;
  std::string Reason;
};
using PageMessage = std::variant<PageReady, PageCall, PageBadCall>;

// Reads one message that the page posted. Fails for anything that is neither
// the ready notice nor a call with a numeric id (such a message cannot be answered).
[[nodiscard]] Result<PageMessage> decodePageMessage(std::string_view text);

// An envelope holding only an "INTERNAL" error record.
[[nodiscard]] Json internalErrorEnvelope(std::string_view message);

// Runs the command `method` as `dispatch` does, except that a command that throws
// is answered with an "INTERNAL" error envelope instead of ending the process.
// Commands run on worker threads, where nothing else would catch it.
[[nodiscard]] std::optional<std::string> dispatchCommand(const CommandDispatcher& dispatch, std::string_view method,
                                                         const Json& args);

// The envelope the page receives for a call: the command's own, re-encoded as
// JSON, or an "INTERNAL" error for an unknown command, a failed command or an unreadable answer.
[[nodiscard]] Json answerCall(const CommandDispatcher& dispatch, std::string_view method, const Json& args);

// Scripts run in the page; every value in them is JSON-encoded.
[[nodiscard]] std::string resolveScript(const Json& id, const Json& envelope);
[[nodiscard]] std::string emitScript(std::string_view name, const Json& payload);

// Connects one page to the commands and the events. The UI thread hands it the
// page's messages and runs the scripts that TakeScripts() returns; commands run
// on the bridge's workers; events may come from any thread.
//
// Events wait until the page says it is ready and are then delivered in the
// order they were emitted. Answers to calls of a page that has since been
// reloaded are dropped, since the new page reuses the ids.
class Bridge {
 public:
  // `wake` is called from any thread when scripts are waiting: it must make the
  // UI thread call TakeScripts() soon. It is never called with a lock held.
  Bridge(CommandDispatcher dispatch, std::function<void()> wake, size_t workers = 4);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // UI thread.
  void OnPageMessage(std::string_view text);
  // UI thread: a new document started loading in the view.
  void OnPageReset();
  // Any thread.
  void Emit(std::string_view name, const Json& payload);
  // UI thread: the scripts to run now, in order.
  [[nodiscard]] std::vector<std::string> TakeScripts();
  // Takes no more calls and waits for the running ones.
  void Stop();

 private:
  struct Outgoing {
    std::string Script;
    std::optional<uint64_t> PageGeneration;  // set for answers; events have none
  };
  void answer(const Json& id, const Json& envelope, uint64_t pageGeneration);
  void wake();

  CommandDispatcher dispatch_;
  std::function<void()> wake_;
  std::mutex mutex_;
  uint64_t pageGeneration_ = 0;
  bool pageReady_ = false;
  std::vector<std::string> heldEvents_;  // emitted while the page was not ready
  std::vector<Outgoing> outbox_;
  WorkerPool workers_;
};

}  // namespace qm
