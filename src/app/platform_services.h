#pragma once

#include <optional>
#include <string>

#include "base/error.h"

namespace qm {

// What the commands need of the desktop: implemented by the window, the
// browser mode and the tests.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  // Shows the folder in the system's file manager; does not wait for it.
  virtual Status OpenFolder(const std::string& path) = 0;
  // Asks the user for a folder; nullopt when the dialog was cancelled.
  virtual Result<std::optional<std::string>> SelectFolder(const std::string& title) = 0;
};

}  // namespace qm
