// Reading the feed corpus's TSV files: fields split at tabs (empty ones kept) and their escapes undone.
#pragma once

#include <string>
#include <vector>

#include "core/cp1252.h"
#include "core/text.h"

namespace fwtest {

inline std::vector<std::string> SplitTabs(const std::string& line) {
  return fw::SplitString(line, "\t");
}

// Undoes the escaping of the corpus's TSV files: \\, \t, \n, \r and \uXXXX.
inline std::string UnescapeTsv(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 >= field.size()) {
      out += field[i];
      continue;
    }
    const char c = field[++i];
    if (c == 't') {
      out += '\t';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 'r') {
      out += '\r';
    } else if (c == 'u' && i + 4 < field.size()) {
      fw::AppendUtf8(out, static_cast<char32_t>(std::stoul(field.substr(i + 1, 4), nullptr, 16)));
      i += 4;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace fwtest
