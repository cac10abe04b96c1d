#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace qm {

// A program started without a shell that the caller waits for (child_process_posix.cpp,
// child_process_windows.cpp). The program keeps running when the object goes: only the
// program's exit is watched, never forced.
class ChildProcess {
 public:
  // Starts `program` (a full path) with `arguments`; its input and output go nowhere.
  [[nodiscard]] static Result<ChildProcess> Start(const std::string& program,
                                                  const std::vector<std::string>& arguments);
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();

  // Waits up to `limit` for the program to end; true once it has.
  [[nodiscard]] bool WaitFor(std::chrono::milliseconds limit);

  struct Handle;

 private:
  explicit ChildProcess(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace qm
