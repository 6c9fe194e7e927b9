// The machine's CPU load for the once-a-second usage report: from the
// system-wide idle time and the elapsed time between two readings, spread
// over the processors. Idle time comes from /proc/stat (idle + iowait of the
// "cpu" line), elapsed time from the boot-time clock, both in clock ticks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct CpuTimes {
  uint64_t idle = 0;    // summed over all processors
  uint64_t system = 0;  // elapsed time, same unit
};

// Idle ticks (idle + iowait) of the "cpu" line of /proc/stat text.
std::optional<uint64_t> ParseProcStatIdle(std::string_view procStat);

// truncate((load + 0.5) × 10) with load = 100 − idleDiff / systemDiff × 100 /
// processors, kept within 0..1000; 0 when no time passed.
int CpuLoadTenths(const CpuTimes& previous, const CpuTimes& current, int processors);

class SystemCpuLoad {
 public:
  // Reads the counters; the first call, and a call whose reading fails, give 0.
  int Sample();

 private:
  static std::optional<CpuTimes> Read();
  std::optional<CpuTimes> previous_;
};

}  // namespace engine
