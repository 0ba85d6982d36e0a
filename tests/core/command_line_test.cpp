/*
 * Checks how the parameters are read. A table of cases runs through a parameterised test that
 * compares the chosen action and, for any action other than Run, the option text recorded. A
 * second test checks the texts printed for help and version.
 */
#include <gtest/gtest.h>

#include "core/command_line.h"

namespace {

using fw::TCommandLineAction;

// One case: a name that becomes the instance's test name, the parameters, and the action expected
// from them.
struct LineCase {
  const char* name;
  std::vector<std::string> parameters;
  TCommandLineAction action;
};

class CommandLineActions : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineActions, OptionsAnswerBeforeTheTextIsTakenAsAnAddress) {
  const LineCase& c = GetParam();
  const fw::TCommandLine line = fw::ParseCommandLine(c.parameters);
  EXPECT_EQ(line.action, c.action);
  // In every non-Run case the option is the first parameter. An option after an address is taken
  // as text, and a case change such as --HELP makes it unknown.
  if (c.action != TCommandLineAction::Run) {
    EXPECT_EQ(line.option, c.parameters.front());
  }
}

// The last argument names each instance after its case, so a failure shows which case failed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineActions,
    testing::Values(
        LineCase{"Nothing", {}, TCommandLineAction::Run},
        LineCase{"Address", {"https://a.example/rss"}, TCommandLineAction::Run},
        LineCase{"FeedAddress", {"feed:https://a.example/rss"}, TCommandLineAction::Run},
        LineCase{"AddressInPieces", {"http://a.example/a", "b"}, TCommandLineAction::Run},
        LineCase{"Help", {"--help"}, TCommandLineAction::ShowHelp},
        LineCase{"ShortHelp", {"-h"}, TCommandLineAction::ShowHelp},
        LineCase{"HelpBeforeAnAddress", {"--help", "http://a.example"}, TCommandLineAction::ShowHelp},
        LineCase{"Version", {"--version"}, TCommandLineAction::ShowVersion},
        LineCase{"ShortVersion", {"-v"}, TCommandLineAction::ShowVersion},
        LineCase{"Unknown", {"--add", "http://a.example"}, TCommandLineAction::UnknownOption},
        LineCase{"OptionAfterAnAddressIsText", {"http://a.example", "--help"}, TCommandLineAction::Run},
        LineCase{"HelpInOtherCaseIsUnknown", {"--HELP"}, TCommandLineAction::UnknownOption}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTexts, NameTheProgramItsVersionAndTheFeedForms) {
  // Both texts end their lines with a newline themselves; help begins with the usage line and
  // mentions the feed: form and --version.
  EXPECT_EQ(fw::CommandLineVersion(), "Feedwarden 2.10\n");
  const std::string help = fw::CommandLineHelp();
  EXPECT_TRUE(help.starts_with("Usage: feedwarden [FEED-ADDRESS]\n"));
  EXPECT_NE(help.find("feed:https://"), std::string::npos);
  EXPECT_NE(help.find("--version"), std::string::npos);
}

}  // namespace
