// TIniProfile: an INI file read and changed value by value, keeping every other line as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fw {

// Semantics of the desktop's classic profile calls:
// - "[name]" lines open sections; "key=value" lines inside them hold values. Section names and keys are
//   matched without regard to letter case; the first matching section and the first matching key win.
// - Blanks around keys and values are ignored; a value in matching double or single quotes loses them.
// - A value is read up to 2047 characters; the rest is cut. A caller may lift that bound for a value only the
//   program itself writes and that can grow beyond it (the keyword lists), so it reads back what it wrote.
// - Writing a value replaces that one line, or adds the key at the end of its section (after its last
//   non-blank line), or adds the section at the end of the file. Every other line (comments, blank lines,
//   unknown keys, order) stays exactly as it was.
// - A UTF-8 byte-order mark at the start (editors add one) is read past and written back as it was.
// Changes are kept in memory until Save, which replaces the file in one step.
class TIniProfile {
 public:
  static constexpr size_t kMaxValueLength = 2047;

  TIniProfile() { SetText(""); }

  // Reads the file; a missing file gives an empty profile. EInOutError when it exists but cannot be read.
  void Load(const std::string& path);
  // Writes the whole file crash-safely with owner-only permissions (it may hold a proxy password).
  void Save(const std::string& path) const;
  // The whole text as Save writes it.
  std::string Text() const;
  // Parses a text as if it were the file's content.
  void SetText(std::string_view text);

  // The value, or the default when the section or key is missing, cut at maxLength characters.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback,
                         size_t maxLength = kMaxValueLength) const;
  bool HasKey(std::string_view section, std::string_view key) const;
  // The number of lines held (an upper bound on how many entries a count in the file can describe).
  size_t LineCount() const;
  // Line breaks inside the value are written as blanks: a value is one line.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct TSection {
    std::string name;                              // empty for the lines before the first section
    std::vector<std::string> lines;                // the header line first (except the preamble), as read
    std::unordered_map<std::string, size_t> keys;  // upper-case key -> its first line
  };
  static bool ParseKeyLine(std::string_view line, std::string_view& key, std::string_view& value);
  void IndexLine(TSection& section, size_t lineIndex);
  const TSection* FindSection(std::string_view name) const;
  TSection* FindSection(std::string_view name);

  std::vector<TSection> sections_;
  std::unordered_map<std::string, size_t> sectionIndex_;  // upper-case name -> first section
  std::string lineEnd_ = "\n";
  bool byteOrderMark_ = false;
};

}  // namespace fw
