// The word-at-a-time text routines against plain byte-by-byte versions of the same rules, on random text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "acquisition/xml/xml_text.h"
#include "core/cp1252.h"

namespace {

// This is the reference rule for CollapseSpaces. Only space, tab, newline and carriage return
// count as white space. A gap is written only before a later non-space byte and only once output
// exists, so leading and trailing runs vanish. For example, "  a \r\n b " gives "a b".
std::string CollapseByteByByte(const std::string& text) {
  std::string out;
  bool gap = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

// Well-formed sequences kept, every byte that begins none read as Windows-1252, one character at a time.
std::string RepairCharByChar(const std::string& text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t cp = fw::DecodeUtf8(text, pos);
    // A real U+FFFD in the text takes three bytes and is copied as written. Only a one-byte step
    // that decoded to U+FFFD is treated as a stray byte.
    if (cp == 0xFFFD && pos - start == 1) {
      // The stray byte is mapped by Cp1252ToUnicode and re-encoded as UTF-8 in its place.
      fw::AppendUtf8(out, fw::Cp1252ToUnicode(static_cast<unsigned char>(text[start])));
    } else {
      out.append(text, start, pos - start);
    }
  }
  return out;
}

}  // namespace

TEST(XmlText, CollapsingAgreesWithTheByteByByteRule) {
  // 0xA0 and 0xFF are not white space under the reference rule, so the two routines can agree only
  // if the word-at-a-time version leaves them alone too.
  const std::string pieces[] = {" ",    "  ",         "\t",   "\n",   "\r\n", "a",
                                "word", "longerword", "\x01", "\xA0", "\xFF"};
  // A fixed seed gives the same texts on every run, and a failing text is printed between
  // brackets.
  std::mt19937 rnd(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = static_cast<int>(rnd() % 24);
    for (int i = 0; i < count; ++i) text += pieces[rnd() % std::size(pieces)];
    std::string collapsed = text;
    fw::CollapseSpaces(collapsed);
    ASSERT_EQ(collapsed, CollapseByteByByte(text)) << '[' << text << ']';
  }
}

TEST(XmlText, Utf8RepairAgreesWithTheCharacterByCharacterRule) {
  const std::string pieces[] = {
      "a",        "plain text ", "\xC3\xA9",         "\xE2\x80\x99", "\xE2\x80\x94", "\xE2\x82\xAC",
      "\xC5\x92", "\xCE\xB1",    "\xF0\x9F\x98\x80", "\xE4\xB8\xAD", "\xE2\x80",     "\x80",
      "\xC3",     "\xFF",        "\xE2\x80\x4F",     "\xC2\x81",     "\xED\xA0\x80", "\xE2\x80\xBF"};
  std::mt19937 rnd(54321);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = static_cast<int>(rnd() % 20);
    for (int i = 0; i < count; ++i) text += pieces[rnd() % std::size(pieces)];
    const std::string expected = RepairCharByChar(text);
    ASSERT_EQ(fw::RepairUtf8(text), expected) << '[' << text << ']';
    // IsValidUtf8 must be true exactly when repair would leave the text unchanged.
    ASSERT_EQ(fw::IsValidUtf8(text), expected == text) << '[' << text << ']';
  }
}
