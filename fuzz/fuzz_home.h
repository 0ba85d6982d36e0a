// Shared by the fuzz targets: a home folder made once per process, a front end that ignores everything,
// and a file written with the input's bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "core/home_folder.h"
#include "core/null_frontend.h"

namespace fwfuzz {

// Log lines would pile up over millions of runs; this front end keeps nothing.
using TQuietFrontend = fw::TNullFrontend;

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh home folder under the system's temporary folder, with the common words start-up needs; removed
// when the process ends.
inline const fw::TFolders& FuzzHome() {
  struct THome {
    fw::TFolders folders;
    THome() {
      std::string pattern = "/tmp/feedwarden-fuzz-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      folders = fw::PrepareHomeFolder(pattern, "");
      WriteBytes(folders.dataDir + "/commonwords.dat", "THE\r\nAND\r\nFOR\r\n");
    }
    ~THome() {
      std::error_code ignored;
      std::filesystem::remove_all(folders.home, ignored);
    }
  };
  static const THome home;
  return home.folders;
}

}  // namespace fwfuzz
