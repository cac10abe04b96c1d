#pragma once

// What the benchmarks measure of their own process: CPU time and peak memory.

namespace qm {

// User and system CPU seconds of this process so far.
[[nodiscard]] double processCpuSeconds();

// The process's peak resident size in KiB (its peak working set on Windows).
[[nodiscard]] long peakResidentKiB();

// Sets the peak back to the current size where the system allows it (Linux);
// false where it does not (Windows), and the peak then counts from the start.
bool resetPeakResident();

}  // namespace qm
