// TJsonReader: strict JSON (RFC 8259) read one value at a time, for documents from outside.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fw {

// Walks a JSON text from its start. The caller reads the values it wants and skips the rest, so a document
// costs no memory beyond what the caller keeps, however it is built. Any departure from the grammar raises
// EError naming it and its line ("expected ',' or '}' at line 3"); nothing is guessed.
// - Strings come out as UTF-8: escapes are decoded, \uXXXX pairs of surrogates join into one character and
//   a surrogate without its partner becomes U+FFFD. The text itself must be valid UTF-8.
// - Objects and arrays nest at most kMaxDepth deep; a deeper one is an error, so no document can exhaust the
//   stack of the reader or of its caller.
// - A number is given as written.
// Usage: Peek tells the type of the next value; EnterObject and then NextMember until it returns false walk
// an object (read or Skip each member's value before the next call); EnterArray and NextElement an array.
class TJsonReader {
 public:
  static constexpr int kMaxDepth = 64;

  enum class TType { Null, Bool, Number, String, Array, Object };

  // EError when the text is not valid UTF-8.
  explicit TJsonReader(std::string_view text);

  // The type of the value that comes next.
  TType Peek();
  void EnterObject();
  // The next member's name, the reader standing at its value; false (the object left) after the last.
  bool NextMember(std::string& name);
  void EnterArray();
  // True when another element follows, the reader standing at it; false (the array left) after the last.
  bool NextElement();
  // The value that comes next, which must be a string.
  std::string ReadString();
  // A string's text or a number as written; any other value is skipped and gives an empty text.
  std::string ReadText();
  // Reads over the value that comes next, checking it.
  void Skip();
  // The top value is read: only white space may follow.
  void Finish();

 private:
  [[noreturn]] void Fail(std::string_view what) const;
  void SkipSpace();
  void Expect(char c);
  void ReadLiteral(std::string_view word);
  std::string ReadNumber();
  unsigned ReadHex4();
  void Enter(char open);
  void Leave();

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
  bool first_ = false;  // the container just entered has no member or element yet
};

}  // namespace fw
