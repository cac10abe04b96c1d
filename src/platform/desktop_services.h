#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/platform_services.h"
#include "base/error.h"

namespace qm {

// Asks the user for a folder; nullopt when the dialog was cancelled.
using FolderPicker = std::function<Result<std::optional<std::string>>(const std::string& title)>;

// The desktop facilities that the commands use: folders open in the user's
// file manager through xdg-open, folders are chosen through `picker`.
class DesktopServices : public PlatformServices {
 public:
  explicit DesktopServices(FolderPicker picker) : picker_(std::move(picker)) {}
  Status OpenFolder(const std::string& path) override;
  Result<std::optional<std::string>> SelectFolder(const std::string& title) override;

 private:
  FolderPicker picker_;
};

// The answer of the folder dialog where no display can show it.
[[nodiscard]] Error noDisplayError();

}  // namespace qm
