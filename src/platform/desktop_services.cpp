/*
 * Forwards folder opening to showFolder and folder choice to the injected picker, and builds the
 * error used when no display exists.
 */
#include "platform/desktop_services.h"

#include "platform/process_launch.h"

namespace qm {

Status DesktopServices::OpenFolder(const std::string& path) { return showFolder(path); }

Result<std::optional<std::string>> DesktopServices::SelectFolder(const std::string& title) { return picker_(title); }

Error noDisplayError() {
  return Error(
      "フォルダ選択ダイアログを表示できません（ディスプレイがありません）。出力先のパスを直接入力してください。");
}

}  // namespace qm
