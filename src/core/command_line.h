// The desktop program's own command-line options, told apart from the feed address the command line carries.
#pragma once

#include <string>
#include <vector>

namespace fw {

enum class TCommandLineAction {
  Run,            // start (or hand the text to the running copy)
  ShowHelp,       // print the usage and end
  ShowVersion,    // print the version and end
  UnknownOption,  // an option this program does not know: say so and end
};

struct TCommandLine {
  TCommandLineAction action = TCommandLineAction::Run;
  std::string option;  // the option that decided the action
};

// Decides from the parameters (without the program name) what the program does. The first parameter is an
// option when it begins with "--" (no feed address does) or is "-h" or "-v"; anything else, including no
// parameter at all, is the text handed to the feed list.
TCommandLine ParseCommandLine(const std::vector<std::string>& parameters);

// The usage text printed for --help.
std::string CommandLineHelp();

// The line printed for --version.
std::string CommandLineVersion();

}  // namespace fw
