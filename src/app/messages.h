#pragma once

#include <string>

// The texts that the commands answer the page with, in one place.
namespace qm::messages {

inline constexpr const char* kStoreMissing = "ストアが初期化されていません";
inline constexpr const char* kEngineMissing = "エンジンが初期化されていません";
inline constexpr const char* kRunUnderWay = "実行中の処理があります";
// Another program (a scheduled command-line run, another window) runs a check on the same data folder.
inline constexpr const char* kRunInOtherProgram = "別のプログラムがこのデータフォルダでチェックを実行中です";
inline constexpr const char* kRunNotFound = "指定された実行IDが見つかりません";
inline constexpr const char* kNoProblemsToRecheck = "この実行には再チェックする問題URLがありません";
inline constexpr const char* kFolderDialogTitle = "出力先フォルダを選択";
inline constexpr const char* kNoFolderDialog = "フォルダ選択ダイアログを表示できません";
inline constexpr const char* kNoFileManager = "ファイルマネージャーを起動できません";
inline constexpr const char* kInstanceIdFailed = "端末IDの取得に失敗しました";
inline constexpr const char* kFeedbackNotConfigured = "フィードバックの送信先が設定されていません";
// Told once on the history screen after an unreadable history file was set aside.
inline std::string historySetAside(const std::string& fileName) {
  return "実行履歴のファイルを読み取れなかったため「" + fileName + "」として残し、新しい履歴を始めました";
}
// Followed by " (<command>): <what could not be read>".
inline constexpr const char* kBadArguments = "引数を読み取れません";

}  // namespace qm::messages
