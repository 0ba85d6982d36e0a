// How faithfully real feeds come out: serves every document of the real-feed corpus on 127.0.0.1, runs
// feedwarden-scan over each (one show-all feed, a fresh home folder) and compares the titles and links it
// prints with the values a conforming XML parser reads (REFERENCE.tsv), by the document's encoding.
//
//   build/release/bench/feed_fidelity [corpus folder]      (default: ../shared/corpus/real)
//
// FEEDWARDEN_FIDELITY_SCAN names another feedwarden-scan to measure (an earlier build, say).
//
// A title counts as exact when it equals the reference title as the program shows titles (HTML to text, one
// line), spacing aside; a link when it equals the reference link resolved against the feed's address, spacing
// aside. The reference takes an Atom entry's last link whatever its rel (often an edit, comments or API
// address); the program opens the entry's alternate link, so the bench reads each document a second time with
// expat for the entries' alternate links (xml:base applied) and compares links with those; the figure by the
// reference's own rule is printed too. An item the program may show once or not at all (its non-empty title
// or link repeats an earlier item's, or it has neither) is compared only when the next printed line is that
// item; otherwise it is counted apart ("skipped") and the comparison goes on with the next item. Set
// FEEDWARDEN_FIDELITY_VERBOSE to see every difference.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <expat.h>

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
  bool entry = false;  // an Atom entry
};

struct TTally {
  int titles = 0, titlesExact = 0;
  int links = 0, linksExact = 0;
  int nonAscii = 0, nonAsciiExact = 0;
  int documents = 0, skipped = 0;
  int linksLastRule = 0;  // links equal to the reference's last-link rule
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
  std::printf(
      "%-40s %3d docs  titles %4d/%4d %6.2f%%  links %4d/%4d %6.2f%%  non-ASCII titles %3d/%3d %6.2f%%%s\n",
      name.c_str(), t.documents, t.titlesExact, t.titles, pct(t.titlesExact, t.titles), t.linksExact, t.links,
      pct(t.linksExact, t.links), t.nonAsciiExact, t.nonAscii, pct(t.nonAsciiExact, t.nonAscii),
      ("  (" + std::to_string(t.skipped) + " skipped)").c_str());
}

// An address as the program keeps it: absolute ones as written, relative ones resolved against the base.
std::string Resolved(const std::string& base, const std::string& address) {
  return address.empty() ? address : fw::ResolveUrl(base, address);
}

// The second reading: for every element named item or entry (as the reference counts them), the alternate
// link of an entry (the first direct child link with an href whose rel is absent or "alternate", else the
// last link with an href), resolved against xml:base; empty for RSS items. Nothing when expat cannot read the
// document.
class TAlternateLinks {
 public:
  static std::optional<std::vector<std::string>> Read(const std::string& path, const std::string& feedUrl) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    text.erase(0, text.find_first_not_of(" \t\r\n"));  // white space before the declaration, as the reference
    TAlternateLinks reading(feedUrl);
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(parser, &Start, &End);
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!ok) return std::nullopt;
    return std::move(reading.links_);
  }

 private:
  struct TOpen {
    std::string name;  // lower case, as written
    std::string base;
    int item = -1;  // index among items and entries
    std::string alternate, last;
  };

  explicit TAlternateLinks(std::string feedUrl) : feedUrl_(std::move(feedUrl)) {}

  static std::string Attribute(const XML_Char** attributes, std::string_view name) {
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
      if (fw::LowerCase(attributes[i]) == name) return attributes[i + 1];
    }
    return {};
  }

  static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& self = *static_cast<TAlternateLinks*>(data);
    TOpen open;
    open.name = fw::LowerCase(name);
    open.base = self.open_.empty() ? self.feedUrl_ : self.open_.back().base;
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
      if (std::string_view(attributes[i]) == "xml:base") open.base = Resolved(open.base, attributes[i + 1]);
    }
    if (open.name == "item" || open.name == "entry") {
      open.item = static_cast<int>(self.links_.size());
      self.links_.emplace_back();
    }
    if (open.name == "link" && !self.open_.empty() && self.open_.back().name == "entry") {
      const std::string href = Attribute(attributes, "href");
      const std::string rel = fw::LowerCase(Attribute(attributes, "rel"));
      TOpen& entry = self.open_.back();
      if (!href.empty()) {
        entry.last = Resolved(open.base, href);
        if ((rel.empty() || rel == "alternate") && entry.alternate.empty()) entry.alternate = entry.last;
      }
    }
    self.open_.push_back(std::move(open));
  }

  static void XMLCALL End(void* data, const XML_Char*) {
    auto& self = *static_cast<TAlternateLinks*>(data);
    TOpen& open = self.open_.back();
    if (open.item >= 0 && open.name == "entry") {
      self.links_[static_cast<size_t>(open.item)] = open.alternate.empty() ? open.last : open.alternate;
    }
    self.open_.pop_back();
  }

  std::string feedUrl_;
  std::vector<TOpen> open_;
  std::vector<std::string> links_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string corpus = argc > 1 ? argv[1] : FEEDWARDEN_SOURCE_DIR "/../shared/corpus/real";
  const bool verbose = std::getenv("FEEDWARDEN_FIDELITY_VERBOSE") != nullptr;
  const char* otherScan = std::getenv("FEEDWARDEN_FIDELITY_SCAN");
  const std::string scan = otherScan != nullptr ? otherScan : FEEDWARDEN_SCAN_BINARY;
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
    expected[col[0]].push_back({fwtest::UnescapeTsv(col[3]), fwtest::UnescapeTsv(col[4]), col[2] == "entry"});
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
    std::ofstream(home + "/feedwarden.conf")
        << "[main]\nshowImages=0\n[rss]\nfeedCount=1\nfeed.0.url=" << server.Url("/doc/" + document)
        << "\nfeed.0.showAllArticles=1\n";
    const fwtest::TCommandOutput run = fwtest::RunCommand("FEEDWARDEN_HOME='" + home + "' XDG_RUNTIME_DIR='" +
                                                          work.Path() + "' '" + scan + "' 2>/dev/null");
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
    std::optional<std::vector<std::string>> alternates =
        TAlternateLinks::Read(corpus + "/" + document, feedUrl);
    if (alternates && alternates->size() != rows->second.size()) alternates.reset();
    size_t i = 0;  // the printed line to compare next
    for (size_t row = 0; row < rows->second.size(); ++row) {
      const TReference& ref = rows->second[row];
      const std::string wantTitle = Spaced(fw::HtmlToText(ref.title, true));
      const std::string lastRuleLink = Resolved(feedUrl, Spaced(ref.link));
      const std::string wantLink = ref.entry && alternates ? Spaced((*alternates)[row]) : lastRuleLink;
      const bool maySkip = (wantTitle.empty() && wantLink.empty()) ||
                           (!wantTitle.empty() && seenTitles.count(wantTitle)) ||
                           (!wantLink.empty() && seenLinks.count(wantLink));
      if (!wantTitle.empty()) seenTitles.insert(wantTitle);
      if (!wantLink.empty()) seenLinks.insert(wantLink);
      const std::string gotTitle = i < printed.size() ? Spaced(printed[i][2]) : "(no item)";
      const std::string gotLink = i < printed.size() ? Spaced(printed[i][3]) : "(no item)";
      if (maySkip && !(gotTitle == wantTitle && gotLink == wantLink)) {
        ++tally.skipped;
        if (verbose)
          std::printf("%s skipped: [%s] [%s]\n", document.c_str(), wantTitle.c_str(), wantLink.c_str());
        continue;
      }
      ++tally.titles;
      ++tally.links;
      const bool titleExact = gotTitle == wantTitle;
      tally.titlesExact += titleExact;
      tally.linksExact += gotLink == wantLink;
      tally.linksLastRule += gotLink == lastRuleLink;
      if (HasNonAscii(wantTitle)) {
        ++tally.nonAscii;
        tally.nonAsciiExact += titleExact;
      }
      if (verbose && !titleExact)
        std::printf("%s #%zu title: [%s] got [%s]\n", document.c_str(), i, wantTitle.c_str(),
                    gotTitle.c_str());
      if (verbose && gotLink != wantLink)
        std::printf("%s #%zu link: [%s] got [%s]\n", document.c_str(), i, wantLink.c_str(), gotLink.c_str());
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
      t->skipped += tally.skipped;
      t->linksLastRule += tally.linksLastRule;
    }
  }
  for (const auto& [group, tally] : byGroup) Print(group, tally);
  Print("all", total);
  std::printf("links by the reference's own rule (an Atom entry's last link, any rel): %d/%d %.2f%%\n",
              total.linksLastRule, total.links,
              total.links == 0 ? 100.0 : 100.0 * total.linksLastRule / total.links);
  return 0;
}
