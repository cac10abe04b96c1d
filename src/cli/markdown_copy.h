#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/check_result.h"

// The Markdown that the result screen copies, written here for the command
// line: the same text for the same run, site data escaped the same way
// (frontend/src/result/markdownText.ts and findings.ts).
namespace qm::cli {

// One value of site data as it goes into a line of Markdown: line breaks and
// control characters percent-encoded; a value that Markdown could act on put
// whole into a code span.
[[nodiscard]] std::string markdownText(std::string_view data);

// Control characters, line and paragraph separators and bidi controls as their
// percent-encoded UTF-8 bytes; the rest unchanged. Also what keeps site data on
// one line of a terminal.
[[nodiscard]] std::string percentEncodeUnsafe(std::string_view data);

// The problems, one block per linking page in the order the pages first occur;
// `onlyNew` names the list as the problems the previous run did not have.
[[nodiscard]] std::string problemsCopyText(const std::vector<CheckResult>& problems, bool onlyNew = false);

}  // namespace qm::cli
