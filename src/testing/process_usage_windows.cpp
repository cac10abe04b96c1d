/*
 * Reads CPU time and peak working set on Windows through GetProcessTimes and GetProcessMemoryInfo;
 * the peak cannot be reset here.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "testing/process_usage.h"

namespace qm {

double processCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    // FILETIME holds 100-nanosecond units in two 32-bit halves; joined and divided by 1e7,
    // 15000000 units give 1.5 seconds.
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

long peakResidentKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  // -1 on failure, while CPU time reports 0 on failure.
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

bool resetPeakResident() { return false; }

}  // namespace qm
