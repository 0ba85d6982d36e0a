/*
 * Parses JSON on demand over a string_view, so the caller's text must outlive the reader. pos_
 * only moves forward, except that error paths step back to point at the offending character.
 * depth_ counts the open objects and arrays. first_ tells NextMember and NextElement whether a ','
 * must come before the next entry. Peek classifies the next value from its first character, the
 * Read methods and Skip consume it, and every error goes through Fail, which throws with the line
 * of pos_.
 */
#include "acquisition/json_reader.h"

#include <algorithm>

#include "core/cp1252.h"
#include "core/errors.h"
#include "core/text.h"

namespace fw {
namespace {

// Only ASCII digits count, whatever the locale.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

TJsonReader::TJsonReader(std::string_view text) : text_(text) {
  // The whole text is checked once here, so ReadString can copy runs of bytes without decoding
  // them.
  if (!IsValidUtf8(text_)) throw EError("not UTF-8 text");
}

void TJsonReader::Fail(std::string_view what) const {
  const size_t at = std::min(pos_, text_.size());
  const auto line = 1 + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  throw EError(std::string(what) + " at line " + std::to_string(line));
}

void TJsonReader::SkipSpace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

void TJsonReader::Expect(char c) {
  SkipSpace();
  if (pos_ >= text_.size() || text_[pos_] != c) Fail(std::string("expected '") + c + "'");
  ++pos_;
}

// Only the first character is looked at; a broken literal such as "tru" or a malformed number
// fails when the value is read.
TJsonReader::TType TJsonReader::Peek() {
  SkipSpace();
  if (pos_ >= text_.size()) Fail("unexpected end of text");
  switch (text_[pos_]) {
    case '{':
      return TType::Object;
    case '[':
      return TType::Array;
    case '"':
      return TType::String;
    case 't':
    case 'f':
      return TType::Bool;
    case 'n':
      return TType::Null;
    default:
      // Only '-' or a digit starts a number, so "+1" and ".5" fail here.
      if (text_[pos_] == '-' || IsDigit(text_[pos_])) return TType::Number;
      Fail("expected a value");
  }
}

void TJsonReader::Enter(char open) {
  Expect(open);
  // The count rises before the test, so 64 nested containers are accepted and the 65th fails.
  if (++depth_ > kMaxDepth) Fail("nested more than " + std::to_string(kMaxDepth) + " deep");
  first_ = true;
}

void TJsonReader::EnterObject() {
  Enter('{');
}
void TJsonReader::EnterArray() {
  Enter('[');
}

void TJsonReader::Leave() {
  ++pos_;
  --depth_;
  first_ = false;  // the container was a value of the one around it
}

bool TJsonReader::NextMember(std::string& name) {
  SkipSpace();
  // A '}' may stand only where a member or the ',' before one could: "{}", "{... }", never "{... ,}".
  if (pos_ < text_.size() && text_[pos_] == '}') {
    Leave();
    return false;
  }
  // Every member after the first needs its ','; first_ is true only straight after Enter.
  if (!first_) {
    if (pos_ >= text_.size() || text_[pos_] != ',') Fail("expected ',' or '}'");
    ++pos_;
    SkipSpace();
  }
  first_ = false;
  if (pos_ >= text_.size() || text_[pos_] != '"') Fail("expected a member name");
  name = ReadString();
  Expect(':');
  return true;
}

bool TJsonReader::NextElement() {
  SkipSpace();
  if (pos_ < text_.size() && text_[pos_] == ']') {
    Leave();
    return false;
  }
  if (!first_) {
    if (pos_ >= text_.size() || text_[pos_] != ',') Fail("expected ',' or ']'");
    ++pos_;  // "[1,]" fails at the caller's read: a ']' is no value
  }
  first_ = false;
  return true;
}

unsigned TJsonReader::ReadHex4() {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    // A position past the end counts as a bad digit, so text_ is never read beyond its size.
    const int digit = pos_ < text_.size() ? HexDigitValue(text_[pos_]) : -1;
    if (digit < 0) Fail("expected four hexadecimal digits after \\u");
    value = value * 16 + static_cast<unsigned>(digit);
    ++pos_;
  }
  return value;
}

std::string TJsonReader::ReadString() {
  SkipSpace();
  if (pos_ >= text_.size() || text_[pos_] != '"') Fail("expected a string");
  ++pos_;
  std::string out;
  for (;;) {
    // The plain run up to the next quote, escape or control character goes in whole.
    const size_t start = pos_;
    // Bytes of 0x20 and above, including every byte of a multi-byte character, are copied as they
    // are, having passed the constructor's check.
    while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\\' &&
           static_cast<unsigned char>(text_[pos_]) >= 0x20) {
      ++pos_;
    }
    out.append(text_, start, pos_ - start);
    if (pos_ >= text_.size()) Fail("unterminated string");
    const char c = text_[pos_++];
    if (c == '"') return out;
    if (c != '\\') {
      // Stepping back makes Fail count lines only up to the offending character.
      --pos_;
      Fail("control character in a string");
    }
    if (pos_ >= text_.size()) Fail("unterminated string");
    switch (text_[pos_++]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        char32_t cp = ReadHex4();
        if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
          // A high surrogate joins the low one after it; anything else leaves it alone.
          const size_t mark = pos_;
          pos_ += 2;
          const unsigned low = ReadHex4();
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else {
            // When the second escape is not a low surrogate, pos_ returns so that escape is read
            // again on its own, and the high surrogate is appended alone.
            pos_ = mark;
          }
        }
        AppendUtf8(out, cp);  // a lone surrogate gives U+FFFD
        break;
      }
      default:
        pos_ -= 2;
        Fail("unknown escape in a string");
    }
  }
}

void TJsonReader::ReadLiteral(std::string_view word) {
  // Peek classed the value by its first letter only; this checks the whole word, so "nul" or "tru"
  // fails.
  if (text_.substr(pos_, word.size()) != word) Fail("expected a value");
  pos_ += word.size();
}

std::string TJsonReader::ReadNumber() {
  const size_t start = pos_;
  const auto digits = [this] {
    const size_t from = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    return pos_ - from;
  };
  // ReadNumber is reached only after Peek chose Number, so text_[pos_] here is '-' or a digit.
  if (text_[pos_] == '-') ++pos_;
  const size_t whole = digits();
  // The integer part needs a digit and no leading zero, and text_[pos_ - whole] is its first
  // digit: "-" and "012" fail, while "0" and "-0" pass.
  if (whole == 0 || (whole > 1 && text_[pos_ - whole] == '0')) Fail("malformed number");
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    if (digits() == 0) Fail("malformed number");
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (digits() == 0) Fail("malformed number");
  }
  // The number comes back as its text, so nothing is lost to conversion: 1e400 or a 30-digit id is
  // returned unchanged.
  return std::string(text_.substr(start, pos_ - start));
}

std::string TJsonReader::ReadText() {
  switch (Peek()) {
    case TType::String:
      return ReadString();
    case TType::Number:
      return ReadNumber();
    default:
      Skip();
      return {};
  }
}

void TJsonReader::Skip() {
  switch (Peek()) {
    case TType::Object: {
      // Recursion is bounded by kMaxDepth: Enter refuses deeper nesting.
      EnterObject();
      std::string name;
      while (NextMember(name)) Skip();
      break;
    }
    case TType::Array:
      EnterArray();
      while (NextElement()) Skip();
      break;
    case TType::String:
      ReadString();
      break;
    case TType::Number:
      ReadNumber();
      break;
    case TType::Bool:
      // text_[pos_] is still the 't' or 'f' Peek saw, because Peek only passes over white space.
      ReadLiteral(text_[pos_] == 't' ? "true" : "false");
      break;
    case TType::Null:
      ReadLiteral("null");
      break;
  }
}

void TJsonReader::Finish() {
  SkipSpace();
  // Called after the top value, this rejects any second value or stray text: "{} {}" fails.
  if (pos_ < text_.size()) Fail("unexpected text after the end");
}

}  // namespace fw
