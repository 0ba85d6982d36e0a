// relevance_replay: learns a reader's ratings as the program does and prints the figure every unrated article
// gets, so that a model can be judged on a reader's real history outside the program.
//
// Input (stdin), one article a line: id TAB rating TAB title TAB description. The rating is empty for an
// article the reader did not rate, else an integer -10..10 (0 is an explicit "neither"). Tab, CR, LF and
// backslash inside a field are written \t \r \n \\. Blank lines are skipped.
// Output (stdout), one line per unrated article in input order: id TAB figure TAB admitted (1 or 0).
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "relevance_replay_core.h"

namespace {

constexpr int kUsageError = 2;

const char* const kUsage =
    "usage: relevance_replay [--model classic|calibrated] [--threshold 0..100] [--max-word-weight 1..127]\n"
    "                        [--common-words FILE] < articles.tsv\n"
    "Reads id TAB rating TAB title TAB description lines (rating empty when unrated; \\t \\r \\n \\\\ "
    "escaped),\n"
    "learns the rated lines in order and prints id TAB figure TAB admitted for every unrated line.\n"
    "Defaults come from the distributed feedwarden.conf and commonwords.dat.\n";

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "relevance_replay: " << message << "\n";
  std::exit(kUsageError);
}

struct TLine {
  std::string id;  // as written, so the output line names it the same way
  std::optional<int32_t> rating;
  std::string title;
  std::string description;
};

// Undoes \t \r \n \\; false on any other escape or a backslash at the end.
bool Unescape(const std::string& field, std::string& out) {
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i == field.size()) return false;
    switch (field[i]) {
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return false;
    }
  }
  return true;
}

// The fields between tabs, empty ones included (an unrated line has an empty second field).
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == '\t') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::vector<TLine> ReadInput(std::istream& in) {
  std::vector<TLine> lines;
  std::string text;
  for (size_t number = 1; std::getline(in, text); ++number) {
    // A file saved with CR LF line ends: a CR inside a field is always escaped, so a bare one ends the line.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const std::vector<std::string> fields = SplitFields(text);
    if (fields.size() != 4) {
      Fail(where + "expected 4 tab-separated fields (id, rating, title, description), found " +
           std::to_string(fields.size()));
    }
    TLine line;
    line.id = fields[0];
    if (line.id.empty()) Fail(where + "empty id");
    if (!fields[1].empty()) {
      line.rating = fwbench::ParseInt(fields[1], -10, 10);
      if (!line.rating) Fail(where + "rating \"" + fields[1] + "\" is not an integer -10..10 or empty");
    }
    if (!Unescape(fields[2], line.title)) Fail(where + "bad escape in the title (only \\t \\r \\n \\\\)");
    if (!Unescape(fields[3], line.description)) {
      Fail(where + "bad escape in the description (only \\t \\r \\n \\\\)");
    }
    lines.push_back(std::move(line));
  }
  if (in.bad()) Fail("error reading the input");
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fw::TRelevanceModel> model;
  std::optional<int32_t> threshold;
  std::optional<int32_t> maxWordWeight;
  std::string commonWordsPath = fwbench::SourceDataDir() + "/commonwords.dat";
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) Fail("missing value after " + option + "\n" + kUsage);
    const std::string value = argv[++i];
    if (option == "--model") {
      if (value == "classic") {
        model = fw::TRelevanceModel::Classic;
      } else if (value == "calibrated") {
        model = fw::TRelevanceModel::Calibrated;
      } else {
        Fail("--model must be classic or calibrated, not \"" + value + "\"");
      }
    } else if (option == "--threshold") {
      threshold = fwbench::ParseInt(value, 0, 100);
      if (!threshold) Fail("--threshold must be an integer 0..100, not \"" + value + "\"");
    } else if (option == "--max-word-weight") {
      maxWordWeight = fwbench::ParseInt(value, 1, 127);
      if (!maxWordWeight) Fail("--max-word-weight must be an integer 1..127, not \"" + value + "\"");
    } else if (option == "--common-words") {
      commonWordsPath = value;
    } else {
      Fail("unknown option " + option + "\n" + kUsage);
    }
  }

  fw::TSettings settings;
  std::vector<std::string> commonWords;
  try {
    settings = fwbench::ReadDistributedSettings(fwbench::SourceDataDir() + "/feedwarden.conf");
    commonWords = fwbench::ReadCommonWordFile(commonWordsPath);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  if (model) settings.relevanceModel = *model;
  if (threshold) settings.ActiveThreshold() = *threshold;
  if (maxWordWeight) settings.maxWordWeight = *maxWordWeight;

  std::ios::sync_with_stdio(false);
  const std::vector<TLine> lines = ReadInput(std::cin);
  size_t rated = 0;
  for (const TLine& line : lines) rated += line.rating ? 1 : 0;

  fwbench::TReplay replay(settings, commonWords, rated);
  for (const TLine& line : lines) {
    if (line.rating) replay.Rate(line.id, "replay:" + line.id, line.title, line.description, *line.rating);
  }
  replay.Finish();
  for (const TLine& line : lines) {
    if (line.rating) continue;
    const fwbench::TReplay::TScore score =
        replay.Score(settings, line.title, line.description, "replay:" + line.id);
    std::cout << line.id << '\t' << score.figure << '\t' << (score.admitted ? 1 : 0) << '\n';
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
