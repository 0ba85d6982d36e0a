/*
 * Turns /proc/meminfo text into total and available memory in MB and a percentage in use:
 * ReadMemoryStatus reads the whole file, and ParseMemInfo takes the two fields through FieldKb and
 * rounds each to MB.
 */
#include "core/memory_status.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace fw {

namespace {

// The value of a "Name:   1234 kB" line, in kB.
std::optional<int64_t> FieldKb(std::string_view text, std::string_view name) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // The colon must follow the name at once, so a longer field name that starts with it is not
    // taken.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':')
      continue;
    line.remove_prefix(name.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    // The first matching line decides: no digits or a negative value gives nothing.
    if (ec != std::errc() || ptr == line.data() || value < 0) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

int64_t RoundedMB(int64_t kb) {
  // Rounds to nearest: 1536 kB gives 2 MB, 1535 kB gives 1.
  return (kb + 512) / 1024;
}

}  // namespace

std::optional<TMemoryStatus> ParseMemInfo(std::string_view text) {
  const auto total = FieldKb(text, "MemTotal");
  const auto available = FieldKb(text, "MemAvailable");
  if (!total || !available) return std::nullopt;
  TMemoryStatus status{RoundedMB(*total), RoundedMB(*available)};
  if (status.totalMB <= 0) return std::nullopt;
  return status;
}

std::optional<TMemoryStatus> ReadMemoryStatus(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return ParseMemInfo(text.str());
}

int MemoryUsePercent(int64_t totalMB, int64_t availableMB) {
  if (totalMB <= 0) return 0;
  const int64_t used = std::max<int64_t>(0, totalMB - availableMB);
  // 8000 MB total and 2000 available give 6000*100/8000 = 75.
  return static_cast<int>(used * 100 / totalMB);
}

}  // namespace fw
