// How faithfully real feeds come out: serves every document of the real-feed corpus on 127.0.0.1, runs
// feedwarden-scan over each (one show-all feed, a fresh home folder) and compares the titles and links it
// prints with the values a conforming XML parser reads (REFERENCE.tsv), by the document's encoding.
//
//   build/release/bench/feed_fidelity [corpus folder]      (default: ../shared/corpus/real)
//
// A title counts as exact when it equals the reference title as the program shows titles (HTML to text, one
// line), spacing aside; a link when it equals the reference link resolved against the feed's address, spacing
// aside. An item whose non-empty title or link repeats an earlier item's is one the program shows once: it
// is counted apart ("repeats") and the comparison goes on with the next item. Set FEEDWARDEN_FIDELITY_VERBOSE
// to see every difference.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_text.h"
#include "core/html_to_text.h"
#include "core/text.h"
#include "helpers/corpus_tsv.h"
#include "helpers/run_command.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"

namespace {

namespace fs = std::filesystem;

struct TReference {
  std::string title;
  std::string link;
};

struct TTally {
  int titles = 0, titlesExact = 0;
  int links = 0, linksExact = 0;
  int nonAscii = 0, nonAsciiExact = 0;
  int documents = 0, repeats = 0;
};

// Spacing aside: trimmed, and every run of white space one space, as the parser collapses text.
std::string Spaced(std::string_view text) {
  std::string out(text);
  fw::CollapseSpaces(out);
  return out;
}

bool HasNonAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The encoding column of INDEX.tsv, reduced to what the document says or does not say.
std::string EncodingGroup(const std::string& column) {
  const std::string lower = fw::LowerCase(column);
  const size_t semicolon = lower.find(';');
  std::string group = lower.substr(0, semicolon);
  if (group.find("bom") != std::string::npos) return "byte order mark";
  if (lower.find("not valid utf-8") != std::string::npos && group.find("utf-8") != std::string::npos) {
    return group + " (bytes not UTF-8)";
  }
  return group;
}

void Print(const std::string& name, const TTally& t) {
  const auto pct = [](int a, int b) { return b == 0 ? 100.0 : 100.0 * a / b; };
  std::printf("%-40s %3d docs  titles %4d/%4d %6.2f%%  links %4d/%4d %6.2f%%  non-ASCII titles %3d/%3d %6.2f%%%s\n",
              name.c_str(), t.documents, t.titlesExact, t.titles, pct(t.titlesExact, t.titles), t.linksExact, t.links,
              pct(t.linksExact, t.links), t.nonAsciiExact, t.nonAscii, pct(t.nonAsciiExact, t.nonAscii),
              ("  (" + std::to_string(t.repeats) + " repeats)").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string corpus = argc > 1 ? argv[1] : FEEDWARDEN_SOURCE_DIR "/../shared/corpus/real";
  const bool verbose = std::getenv("FEEDWARDEN_FIDELITY_VERBOSE") != nullptr;
  std::ifstream index(corpus + "/INDEX.tsv");
  std::ifstream reference(corpus + "/REFERENCE.tsv");
  if (!index || !reference) {
    std::cerr << "no corpus at " << corpus << " (INDEX.tsv and REFERENCE.tsv are needed)\n";
    return 2;
  }
  std::map<std::string, std::string> groupOf;  // document -> encoding group
  std::vector<std::string> documents;
  std::string line;
  std::getline(index, line);
  while (std::getline(index, line)) {
    const std::vector<std::string> col = fwtest::SplitTabs(line);
    if (col.size() < 11) continue;
    documents.push_back(col[0]);
    groupOf[col[0]] = EncodingGroup(fwtest::UnescapeTsv(col[10]));
  }
  std::map<std::string, std::vector<TReference>> expected;
  std::getline(reference, line);
  while (std::getline(reference, line)) {
    const std::vector<std::string> col = fwtest::SplitTabs(line);
    if (col.size() < 5) continue;
    expected[col[0]].push_back({fwtest::UnescapeTsv(col[3]), fwtest::UnescapeTsv(col[4])});
  }

  fwtest::TTestServer server;
  server.Routes().Get(R"(/doc/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
    std::ifstream in(corpus + "/" + req.matches[1].str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    res.set_content(bytes.str(), "application/xml");
  });
  server.Start();

  fwtest::TTempDir work;
  std::map<std::string, TTally> byGroup;
  TTally total;
  for (const std::string& document : documents) {
    const auto rows = expected.find(document);
    if (rows == expected.end()) continue;  // the reference parser could not read it
    const std::string home = work.File("home-" + std::to_string(total.documents));
    fs::create_directories(home + "/data");
    fs::copy_file(FEEDWARDEN_SOURCE_DIR "/data/commonwords.dat", home + "/data/commonwords.dat");
    std::ofstream(home + "/feedwarden.conf") << "[main]\nshowImages=0\n[rss]\nfeedCount=1\nfeed.0.url="
                                              << server.Url("/doc/" + document) << "\nfeed.0.showAllArticles=1\n";
    const fwtest::TCommandOutput run = fwtest::RunCommand("FEEDWARDEN_HOME='" + home + "' XDG_RUNTIME_DIR='" +
                                                          work.Path() + "' '" FEEDWARDEN_SCAN_BINARY "' 2>/dev/null");
    std::vector<std::vector<std::string>> printed;
    std::istringstream out(run.out);
    while (std::getline(out, line)) {
      const std::vector<std::string> col = fwtest::SplitTabs(line);
      if (col.size() >= 4) printed.push_back(col);
    }
    TTally tally;
    tally.documents = 1;
    std::set<std::string> seenTitles;
    std::set<std::string> seenLinks;
    const std::string feedUrl = server.Url("/doc/" + document);
    size_t i = 0;  // the printed line to compare next
    for (const TReference& ref : rows->second) {
      const std::string wantTitle = Spaced(fw::HtmlToText(ref.title, true));
      const std::string wantLink = Spaced(ref.link).empty() ? "" : fw::ResolveUrl(feedUrl, Spaced(ref.link));
      const bool repeat = (!wantTitle.empty() && seenTitles.count(wantTitle)) || (!wantLink.empty() && seenLinks.count(wantLink));
      if (!wantTitle.empty()) seenTitles.insert(wantTitle);
      if (!wantLink.empty()) seenLinks.insert(wantLink);
      if (repeat) {
        ++tally.repeats;
        continue;
      }
      const std::string gotTitle = i < printed.size() ? Spaced(printed[i][2]) : "(no item)";
      const std::string gotLink = i < printed.size() ? Spaced(printed[i][3]) : "(no item)";
      ++tally.titles;
      ++tally.links;
      const bool titleExact = gotTitle == wantTitle;
      tally.titlesExact += titleExact;
      tally.linksExact += gotLink == wantLink;
      if (HasNonAscii(wantTitle)) {
        ++tally.nonAscii;
        tally.nonAsciiExact += titleExact;
      }
      if (verbose && !titleExact) std::printf("%s #%zu title: [%s] got [%s]\n", document.c_str(), i, wantTitle.c_str(), gotTitle.c_str());
      if (verbose && gotLink != wantLink) std::printf("%s #%zu link: [%s] got [%s]\n", document.c_str(), i, wantLink.c_str(), gotLink.c_str());
      ++i;
    }
    for (TTally* t : {&byGroup[groupOf[document]], &total}) {
      t->titles += tally.titles;
      t->titlesExact += tally.titlesExact;
      t->links += tally.links;
      t->linksExact += tally.linksExact;
      t->nonAscii += tally.nonAscii;
      t->nonAsciiExact += tally.nonAsciiExact;
      t->documents += 1;
      t->repeats += tally.repeats;
    }
  }
  for (const auto& [group, tally] : byGroup) Print(group, tally);
  Print("all", total);
  return 0;
}
