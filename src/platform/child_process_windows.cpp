/*
 * Starts a program with CreateProcessW. The UTF-8 path and the command line that
 * windowsCommandLine builds from the program and its arguments are both converted to UTF-16. Only
 * the process handle is kept, and the thread handle is closed at once. WaitFor waits on the
 * process handle with WaitForSingleObject. Destroying the Handle only closes the handle; the
 * program keeps running.
 */
#include <windows.h>

#include <algorithm>

#include "base/utf8.h"
#include "base/windows_text.h"
#include "platform/child_process.h"
#include "platform/windows_command_line.h"

namespace qm {

// Owns the process handle. Closing it releases the handle without ending the program.
struct ChildProcess::Handle {
  HANDLE Process = nullptr;
  ~Handle() {
    if (Process != nullptr) ::CloseHandle(Process);
  }
};

Result<ChildProcess> ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
  // widePath's error is returned unchanged.
  auto wideProgram = widePath("start", program);
  if (!wideProgram) return std::unexpected(wideProgram.error());
  // The program path is also the first word of the command line. If the line cannot be converted
  // to UTF-16, it is reported as EINVAL.
  auto line = utf8ToUtf16(windowsCommandLine(program, arguments));
  if (!line) return std::unexpected(systemError("start", program, EINVAL));
  std::wstring commandLine(line->begin(), line->end());  // CreateProcessW may write to it

  STARTUPINFOW startup{};
  // CreateProcessW needs cb set to the structure's size. Every other field stays zero.
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // No handles are inherited, so the program's output goes nowhere of ours.
  if (!::CreateProcessW(wideProgram->c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &startup, &started)) {
    // GetLastError is read right after the failed call, before any other system call can change
    // it.
    return std::unexpected(windowsError("start", program, ::GetLastError()));
  }
  ::CloseHandle(started.hThread);
  auto handle = std::make_unique<Handle>();
  // Ownership moves to the Handle, whose destructor closes it.
  handle->Process = started.hProcess;
  return ChildProcess(std::move(handle));
}

ChildProcess::ChildProcess(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

bool ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  // Negative limits become 0, which checks once without waiting. Very large limits stop at
  // INFINITE - 1, so a finite limit never turns into an endless wait. For example, 250 ms stays
  // 250.
  auto milliseconds = static_cast<DWORD>(std::clamp<long long>(limit.count(), 0, INFINITE - 1));
  // WAIT_TIMEOUT and WAIT_FAILED both give false.
  return ::WaitForSingleObject(handle_->Process, milliseconds) == WAIT_OBJECT_0;
}

}  // namespace qm
