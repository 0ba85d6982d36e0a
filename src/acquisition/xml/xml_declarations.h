// The records a document type declaration leaves behind: elements with their attributes, entities, notations.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "acquisition/xml/nvp_list.h"
#include "acquisition/xml/xml_kinds.h"

namespace fw {

// One attribute of an attribute-list declaration; value is the declared default.
struct TAttrDef : TNvpNode {
  std::string typeDefinition;  // the enumeration, "(a|b)", white space removed
  std::string notationList;    // the parenthesised list after NOTATION
  TAttrType attrType = TAttrType::Unknown;
  TAttrDefaultType defaultType = TAttrDefaultType::Implied;
};

// An element declaration; its items are the element's attribute definitions.
class TElemDef : public TNvpListOf<TAttrDef> {
 public:
  std::string name;
  std::string definition;  // the content model, white space removed
  TElementType elementType = TElementType::Any;
  // The attributes whose definition supplies a value (default or fixed), by name. A tag is given these
  // without the parser walking past the many definitions that supply nothing.
  std::set<std::string, std::less<>> withValue;
};

using TElemList = TNvpListOf<TElemDef>;

// A general or parameter entity; value is the replacement text of an internal one.
struct TEntityDef : TNvpNode {
  bool external = false;
  std::string systemId;
  std::string publicId;
  std::string notation;  // NDATA name of an unparsed entity
};

using TEntityList = TNvpListOf<TEntityDef>;

// A notation; value is its system identifier.
struct TNotationDef : TNvpNode {
  std::string publicId;
};

using TNotationList = TNvpListOf<TNotationDef>;

// SYSTEM "sys" or PUBLIC "pub" "sys", as read from a declaration; end is the offset just after it.
struct TExternalID {
  std::string systemId;
  std::string publicId;
  size_t end = 0;
};

// A comment, processing instruction or unrecognised markup met inside a document type declaration.
struct TDeclarationInfo {
  TDeclarationKind kind = TDeclarationKind::Error;
  std::string_view text;  // the whole construct as written
};

}  // namespace fw
