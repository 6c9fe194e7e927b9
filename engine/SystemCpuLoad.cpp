/*
 * Turns two readings of the system-wide idle ticks and the boot-time clock into a load in tenths
 * of a percent. Sample reads both through Read, compares them with the reading kept from the
 * previous successful call, then keeps the new one, so each result covers the time since then.
 */
#include "engine/SystemCpuLoad.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace engine {

std::optional<uint64_t> ParseProcStatIdle(std::string_view procStat) {
  if (procStat.substr(0, 4) != "cpu ") return std::nullopt;
  std::istringstream line{std::string(procStat.substr(4, procStat.find('\n')))};
  uint64_t field[5] = {};  // user nice system idle iowait
  for (int i = 0; i < 4; ++i)
    if (!(line >> field[i])) return std::nullopt;
  if (!(line >> field[4])) field[4] = 0;  // very old kernels have no iowait column
  return field[3] + field[4];
}

int CpuLoadTenths(const CpuTimes& previous, const CpuTimes& current, int processors) {
  // No elapsed time, no processors, or an idle counter that went backwards gives 0 rather than a
  // division by zero or a wrapped difference. Example: 150 idle ticks over 100 elapsed ticks on 4
  // processors gives 100 − 37.5 = 62.5, so (62.5 + 0.5) × 10 = 630.
  if (current.system <= previous.system || processors <= 0 || current.idle < previous.idle) return 0;
  const double idle = static_cast<double>(current.idle - previous.idle);
  const double elapsed = static_cast<double>(current.system - previous.system);
  const double load = std::clamp(100.0 - idle / elapsed * 100.0 / processors, 0.0, 100.0);
  return static_cast<int>((load + 0.5) * 10);
}

std::optional<CpuTimes> SystemCpuLoad::Read() {
  std::ifstream in("/proc/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const auto idle = ParseProcStatIdle(line);
  timespec now{};
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (!idle || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
  // The boot time in seconds and nanoseconds is put in the same clock ticks as /proc/stat, so the
  // two differences can be divided.
  const uint64_t elapsedTicks = static_cast<uint64_t>(now.tv_sec) * ticksPerSecond +
                                static_cast<uint64_t>(now.tv_nsec) * ticksPerSecond / 1000000000ull;
  return CpuTimes{*idle, elapsedTicks};
}

int SystemCpuLoad::Sample() {
  const std::optional<CpuTimes> current = Read();
  if (!current) return 0;
  int tenths = 0;
  if (previous_) tenths = CpuLoadTenths(*previous_, *current, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  previous_ = current;
  return tenths;
}

}  // namespace engine
