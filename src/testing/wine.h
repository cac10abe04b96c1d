#pragma once

namespace qm {

// True when the tests run under Wine rather than on Windows or Linux (wine_posix.cpp,
// wine_windows.cpp), for the few places where Wine's system libraries fall short
// of Windows' own.
[[nodiscard]] bool runningUnderWine();

}  // namespace qm
