// The kinds the XML pull parser reports (parts, attribute values, declarations) and their display texts.
#pragma once

#include <string_view>

namespace fw {

// The syntactic piece of the document that the parser stands on after Next.
enum class TPartKind {
  None,
  Prolog,
  Comment,
  ProcessingInstruction,
  DtdDeclaration,
  StartTag,
  EmptyTag,
  EndTag,
  Text,
  Cdata
};

// Where an attribute's value came from: written in the tag, or supplied by the document type declaration.
enum class TAttrValueKind { Normal, Implied, Fixed, Default };

// The default an attribute-list declaration gives an attribute.
enum class TAttrDefaultType { Default, Required, Implied, Fixed };

// The content an element declaration allows.
enum class TElementType { Empty, Any, ChildsOnly, Mixed };

// The declared type of an attribute; Unknown when no declaration names it.
enum class TAttrType {
  Unknown,
  Cdata,
  Id,
  IdRef,
  IdRefs,
  Entity,
  Entities,
  NmToken,
  NmTokens,
  Notation,
  Enumeration
};

// What the parser hands to DeclarationFound from a document type declaration.
enum class TDeclarationKind { Comment, ProcessingInstruction, Error };

std::string_view PartKindText(TPartKind kind);
std::string_view AttrValueKindText(TAttrValueKind kind);
std::string_view AttrDefaultTypeText(TAttrDefaultType type);
std::string_view ElementTypeText(TElementType type);
std::string_view AttrTypeText(TAttrType type);

}  // namespace fw
