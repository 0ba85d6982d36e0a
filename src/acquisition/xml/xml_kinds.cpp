/*
 * Maps each parser kind enum to its display text by using the enum's underlying value as an index
 * into a fixed table, and gives an empty view for any value outside the table.
 */
#include "acquisition/xml/xml_kinds.h"

#include <array>

namespace fw {
namespace {

template <class TEnum, size_t N>
std::string_view TextOf(TEnum value, const std::array<std::string_view, N>& texts) {
  // The enums start at zero and count up one by one, so each table follows its enum's declaration
  // order; a new enumerator needs its entry added at the same position.
  const auto i = static_cast<size_t>(value);
  // For example, TPartKind::StartTag is 5, and kTexts[5] is "Start Tag".
  return i < N ? texts[i] : std::string_view();
}

}  // namespace

std::string_view PartKindText(TPartKind kind) {
  static constexpr std::array<std::string_view, 10> kTexts = {
      "",          "XML Prolog", "Comment", "PI",   "DTD Declaration",
      "Start Tag", "Empty Tag",  "End Tag", "Text", "CDATA"};
  return TextOf(kind, kTexts);
}

std::string_view AttrValueKindText(TAttrValueKind kind) {
  static constexpr std::array<std::string_view, 4> kTexts = {"Normal", "Implied", "Fixed", "Default"};
  return TextOf(kind, kTexts);
}

std::string_view AttrDefaultTypeText(TAttrDefaultType type) {
  static constexpr std::array<std::string_view, 4> kTexts = {"Default", "Required", "Implied", "Fixed"};
  return TextOf(type, kTexts);
}

std::string_view ElementTypeText(TElementType type) {
  static constexpr std::array<std::string_view, 4> kTexts = {"Empty", "Any", "Childs only", "Mixed"};
  return TextOf(type, kTexts);
}

std::string_view AttrTypeText(TAttrType type) {
  static constexpr std::array<std::string_view, 11> kTexts = {"Unknown",  "CDATA",    "ID",         "IDREF",
                                                              "IDREFS",   "ENTITY",   "ENTITIES",   "NMTOKEN",
                                                              "NMTOKENS", "Notation", "Enumeration"};
  return TextOf(type, kTexts);
}

}  // namespace fw
