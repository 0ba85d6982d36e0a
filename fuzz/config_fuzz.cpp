// Fuzz target: a configuration file read as an INI profile and loaded into the program's state.
#include <cstdint>
#include <string_view>

#include "core/config.h"
#include "core/data_files.h"
#include "core/errors.h"
#include "fuzz_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fwfuzz::TQuietFrontend frontend;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fw::TIniProfile profile;
  profile.SetText(text);
  fw::TIniProfile again;
  again.SetText(profile.Text());
  profile.WriteString("main", "fontSize", text.substr(0, 40));

  fw::TAppState state(frontend);
  state.folders = fwfuzz::FuzzHome();
  fw::TConfigView view;
  try {
    fw::LoadConfiguration(state, profile, view, [](const fw::TProxyInfo&) { return false; });
    fw::LoadDataFiles(state);
  } catch (const fw::EError&) {
  }
  return 0;
}
