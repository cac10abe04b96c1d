/*
 * Reads CPU time and peak memory on POSIX systems from getrusage and, where present,
 * /proc/self/status.
 */
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "testing/process_usage.h"

namespace qm {

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Seconds plus microseconds, e.g. 2 s and 500000 µs give 2.5.
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakResidentKiB() {
  // VmHWM follows a reset through clear_refs; ru_maxrss never goes down.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // substr(6) drops "VmHWM:"; stol skips the spaces and stops at " kB", so the value is already
    // in KiB.
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Without /proc the peak comes from ru_maxrss, which Linux also reports in KiB.
  return usage.ru_maxrss;
}

bool resetPeakResident() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  // False when clear_refs could not be opened or written.
  return static_cast<bool>(clearRefs.flush());
}

}  // namespace qm
