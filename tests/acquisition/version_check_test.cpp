/*
 * Serves a chosen document from a local test server, runs the version check on it and compares the
 * events the recording frontend logged. The served number is compared as a decimal. So 2.9 is
 * newer and brings the question and the page, 2.10 counts as 2.1 and brings nothing, and a comma,
 * or no '<' after the number, brings the failure message.
 */
#include <gtest/gtest.h>

#include "acquisition/version_check.h"
#include "helpers/recording_frontend.h"
#include "helpers/test_server.h"

namespace {

constexpr const char* kQuestion =
    "ask: A newer version of this program is available.  Do you want to visit the web site now so you can "
    "download the most recent version?";
constexpr const char* kFailure =
    "message: Unable to check for new version.\r\n\r\nThe site may be down, or there could be a problem with "
    "your internet connection.";

}  // namespace

TEST(VersionCheck, ComparesDecimalNumbersAndAsksBeforeOpeningThePage) {
  fwtest::TTestServer server;
  std::string document;
  // The handler reads document by reference, so each case only has to assign it before the check
  // runs.
  server.Routes().Get("/version.xml", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(document, "text/xml");
  });
  server.Start();
  const struct {
    const char* document;
    std::vector<std::string> events;
  } cases[] = {
      {"<v><Program_Version>2.9</Program_Version></v>", {kQuestion, "open: http://download.invalid/"}},
      {"<Program_Version>2.10</Program_Version>", {}},
      {"<Program_Version>1.5<", {}},
      {"no tag at all", {}},
      {"<Program_Version>2,11</Program_Version>", {kFailure}},
      {"<Program_Version>3.0", {kFailure}},
  };
  for (const auto& c : cases) {
    fwtest::TRecordingFrontend frontend;
    // Answering yes to the question is what makes the open event follow it in the first case.
    frontend.defaultAnswer = true;
    fw::TAppState state(frontend);
    state.config.settings.versionCheckUrl = server.Url("/version.xml");
    state.config.settings.downloadPageUrl = "http://download.invalid/";
    document = c.document;
    fw::RunVersionCheck(state.config.settings, *state.frontend);
    auto events = frontend.Events();
    // The progress line comes first in every case, so it is checked once and removed before the
    // comparison.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "progress: Checking for new version 0");
    events.erase(events.begin());
    EXPECT_EQ(events, c.events) << c.document;
  }
}

TEST(VersionCheck, OffMeansNoRequestAndAnUnreachableSiteIsOneMessage) {
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state(frontend);
  state.config.settings.checkForNewVersion = false;
  fw::RunVersionCheck(state.config.settings, *state.frontend);
  EXPECT_TRUE(frontend.Events().empty());
  state.config.settings.checkForNewVersion = true;
  // Nothing is expected to listen on port 1 of the loopback address, so the request fails.
  state.config.settings.versionCheckUrl = "http://127.0.0.1:1/version.xml";
  fw::RunVersionCheck(state.config.settings, *state.frontend);
  EXPECT_EQ(frontend.Events().back(), kFailure);
}
