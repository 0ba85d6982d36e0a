// Physical memory in use, from the kernel's /proc/meminfo, for the news ticker's read-out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

inline constexpr int kMemoryAlarmPercent = 96;

struct TMemoryStatus {
  int64_t totalMB = 0;
  int64_t availableMB = 0;
};

// Reads MemTotal and MemAvailable (kB) from meminfo text, each rounded to MB. Nothing when either is
// missing or the total is 0, so no read-out ever divides by zero.
std::optional<TMemoryStatus> ParseMemInfo(std::string_view text);
// The same from a file; nothing when it cannot be read.
std::optional<TMemoryStatus> ReadMemoryStatus(const std::string& path = "/proc/meminfo");

// Percentage of the total in use, rounded down; availableMB above the total counts as nothing in use.
int MemoryUsePercent(int64_t totalMB, int64_t availableMB);
// The read-out turns red from this much use on.
inline bool MemoryUseAlarming(int percent) {
  return percent >= kMemoryAlarmPercent;
}

}  // namespace fw
