#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qm {

// Whether the file or folder at `path` (UTF-8) has the access mode `mode`
// (of 0777). Windows has no such modes: there it only has to exist.
[[nodiscard]] ::testing::AssertionResult hasFileMode(const std::string& path, unsigned mode);

}  // namespace qm
