/*
 * Sorts the first parameter into help, version, an unknown option or a plain run, and gives the
 * texts printed for help and version; later parameters never change the action.
 */
#include "core/command_line.h"

#include "core/config.h"

namespace fw {

TCommandLine ParseCommandLine(const std::vector<std::string>& parameters) {
  TCommandLine result;
  // No parameters: Run with an empty option.
  if (parameters.empty()) return result;
  const std::string& first = parameters.front();
  if (first == "--help" || first == "-h") {
    result.action = TCommandLineAction::ShowHelp;
  } else if (first == "--version" || first == "-v") {
    result.action = TCommandLineAction::ShowVersion;
  } else if (first.starts_with("--")) {
    result.action = TCommandLineAction::UnknownOption;
  } else {
    // For Run the option stays empty.
    return result;
  }
  // option holds the exact text, so the short or long spelling is kept as given.
  result.option = first;
  return result;
}

std::string CommandLineHelp() {
  return "Usage: feedwarden [FEED-ADDRESS]\n"
         "       feedwarden --help | --version\n"
         "\n"
         "Feedwarden is a news reader that learns from your ratings which articles you find relevant.\n"
         "\n"
         "With a feed address (http://, https://, feed://, feed:https://...), the feed is added through the\n"
         "configuration window. When Feedwarden already runs in this session, the address is handed to the\n"
         "running copy and this one ends.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this text and end\n"
         "  -v, --version  show the version and end\n"
         "\n"
         "Home folder: $FEEDWARDEN_HOME, else the program's folder when it holds feedwarden.conf, else\n"
         "$XDG_DATA_HOME/feedwarden (~/.local/share/feedwarden). See feedwarden(1).\n";
}

std::string CommandLineVersion() {
  return std::string("Feedwarden ") + kAppVersionText + "\n";
}

}  // namespace fw
