// Runs a shell command line for a test and gathers what it writes to standard output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace fwtest {

struct TCommandOutput {
  int status = -1;  // the exit status
  std::string out;  // standard output, whole
};

inline TCommandOutput RunCommand(const std::string& command) {
  TCommandOutput result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) result.out.append(buf, n);
  result.status = WEXITSTATUS(::pclose(pipe));
  return result;
}

}  // namespace fwtest
