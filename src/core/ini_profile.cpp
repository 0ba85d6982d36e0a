/*
 * Keeps an INI file as its raw lines grouped by section, so loading and saving leaves comments,
 * blank lines and spacing as they were. SetText splits the text into sections and indexes each key
 * line under its upper-cased name. Reads go from FindSection through the key index to the stored
 * line and parse it again. WriteString edits or inserts lines and updates both indices. Keys in
 * the preamble before the first header are never indexed.
 */
#include "core/ini_profile.h"

#include "core/cp1252.h"
#include "core/file_util.h"
#include "core/text.h"

namespace fw {
namespace {

// Only spaces and tabs are trimmed.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The section name of a "[name]" line, or false.
bool ParseHeader(std::string_view line, std::string_view& name) {
  line = TrimView(line);
  // Text after "]" is ignored, so "[main] ; note" gives the section main.
  if (line.size() < 2 || line.front() != '[') return false;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimView(line.substr(1, close - 1));
  return true;
}

}  // namespace

bool TIniProfile::ParseKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view trimmed = TrimView(line);
  // A line starting with ";" after trimming is a comment; a line without "=" is kept but is no
  // key.
  if (trimmed.empty() || trimmed.front() == ';') return false;
  // The first "=" splits, so "url = a=b" gives the key url and the value a=b.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimView(line.substr(0, eq));
  value = TrimView(line.substr(eq + 1));
  return true;
}

void TIniProfile::Load(const std::string& path) {
  std::string content;
  ReadFileToString(path, content);
  SetText(TextFromFile(std::move(content)));
}

void TIniProfile::SetText(std::string_view text) {
  sections_.clear();
  sectionIndex_.clear();
  // The preamble keeps sections_ from ever being empty, so front() and back() are always valid,
  // which WriteString relies on.
  sections_.emplace_back();  // the preamble
  lineEnd_ = "\n";
  // Left on the first line, the mark would hide a "[main]" there and with it the whole section.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  byteOrderMark_ = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  if (byteOrderMark_) text.remove_prefix(kByteOrderMark.size());
  const size_t firstLf = text.find('\n');
  // The first line decides the ending used for every line on save; a trailing CR is stripped from
  // each line either way.
  if (firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r') lineEnd_ = "\r\n";
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // A final "\n" leaves no empty last line, because the loop stops on empty text; "a\n" comes
    // back from Text() as "a\n".
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view name;
    if (ParseHeader(line, name)) {
      TSection section;
      section.name = std::string(name);
      section.lines.emplace_back(line);
      // emplace keeps the first entry, so of two sections with one name the first is the one
      // found.
      sectionIndex_.emplace(UpperCase(name), sections_.size());
      sections_.push_back(std::move(section));
      continue;
    }
    TSection& current = sections_.back();
    current.lines.emplace_back(line);
    IndexLine(current, current.lines.size() - 1);
  }
}

void TIniProfile::IndexLine(TSection& section, size_t lineIndex) {
  if (section.name.empty() && &section == &sections_.front())
    return;  // keys before any section are unreachable
  std::string_view key;
  std::string_view value;
  // With a key repeated in a section, the first line is the one read and rewritten.
  if (ParseKeyLine(section.lines[lineIndex], key, value)) section.keys.emplace(UpperCase(key), lineIndex);
}

std::string TIniProfile::Text() const {
  std::string out = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
  for (const TSection& section : sections_) {
    for (const std::string& line : section.lines) out.append(line).append(lineEnd_);
  }
  return out;
}

void TIniProfile::Save(const std::string& path) const {
  WriteFileAtomically(path, Text(), 0600);
}

const TIniProfile::TSection* TIniProfile::FindSection(std::string_view name) const {
  const auto it = sectionIndex_.find(UpperCase(TrimView(name)));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

TIniProfile::TSection* TIniProfile::FindSection(std::string_view name) {
  const auto it = sectionIndex_.find(UpperCase(TrimView(name)));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

std::string TIniProfile::ReadString(std::string_view section, std::string_view key, std::string_view fallback,
                                    size_t maxLength) const {
  const TSection* s = FindSection(section);
  if (s == nullptr) return std::string(CutAtCharacter(fallback, maxLength));
  const auto it = s->keys.find(UpperCase(TrimView(key)));
  if (it == s->keys.end()) return std::string(CutAtCharacter(fallback, maxLength));
  std::string_view k;
  std::string_view value;
  // The stored line is parsed again, so the index holds only line numbers and stays valid when
  // WriteString replaces a line.
  ParseKeyLine(s->lines[it->second], k, value);
  // Only one matching pair of quotes is removed: 'x' gives x, but 'x" stays as written.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(CutAtCharacter(value, maxLength));
}

bool TIniProfile::HasKey(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  return s != nullptr && s->keys.count(UpperCase(TrimView(key))) > 0;
}

size_t TIniProfile::LineCount() const {
  size_t n = 0;
  for (const TSection& section : sections_) n += section.lines.size();
  return n;
}

void TIniProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string line(TrimView(key));
  line += '=';
  // The file is UTF-8 throughout: a value that is not (which no caller should hand over) is mended here
  // rather than let one line make the file read as Windows-1252.
  const std::string mended = IsValidUtf8(value) ? std::string() : RepairUtf8(value);
  // CR and LF become spaces, so a value can never split into a second line or a header.
  for (char c : mended.empty() ? value : std::string_view(mended)) line += (c == '\r' || c == '\n') ? ' ' : c;

  TSection* s = FindSection(section);
  if (s == nullptr) {
    // A new section goes at the end, after a blank line when the file has text.
    TSection& last = sections_.back();
    // The blank line goes into the previous section, before the new header.
    if (!last.lines.empty() && !TrimView(last.lines.back()).empty()) last.lines.emplace_back();
    TSection fresh;
    fresh.name = std::string(TrimView(section));
    fresh.lines.push_back("[" + fresh.name + "]");
    sectionIndex_.emplace(UpperCase(fresh.name), sections_.size());
    sections_.push_back(std::move(fresh));
    s = &sections_.back();
  }
  const std::string upperKey = UpperCase(TrimView(key));
  const auto it = s->keys.find(upperKey);
  if (it != s->keys.end()) {
    // Keep the key as it is spelled in the file.
    std::string_view oldKey;
    std::string_view oldValue;
    ParseKeyLine(s->lines[it->second], oldKey, oldValue);
    // Keeps the old key spelling but not the spacing around "="; "Url = old" written under url
    // becomes "Url=new".
    s->lines[it->second] = std::string(oldKey) + line.substr(line.find('='));
    return;
  }
  // After the section's last non-blank line; only blank lines move, and they are not indexed.
  size_t at = s->lines.size();
  while (at > 1 && TrimView(s->lines[at - 1]).empty()) --at;
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), line);
  s->keys.emplace(upperKey, at);
}

}  // namespace fw
