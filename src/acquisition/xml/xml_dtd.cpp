// The document type declaration part of TXmlParser: the subsets and the declarations they hold.
#include <cstring>
#include <utility>

#include "acquisition/xml/xml_char_class.h"
#include "acquisition/xml/xml_parser.h"
#include "acquisition/xml/xml_text.h"

namespace fw {

using xmlchar::Is;
using xmlchar::IsNameStart;
using xmlchar::IsSpace;

namespace {

// Reads the words, quoted literals and parenthesised groups of one declaration.
struct TDeclCursor {
  // The text of one declaration after its keyword; i is the offset of the next unread byte, and
  // each reader below moves it past what it returns.
  std::string_view s;
  size_t i = 0;

  bool AtEnd() const { return i >= s.size(); }
  // A zero past the end lets callers compare the next byte without a bounds test of their own.
  char Peek() const { return AtEnd() ? '\0' : s[i]; }
  bool AtQuote() const { return Peek() == '"' || Peek() == '\''; }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(s[i])) ++i;
  }
  // Stops at white space, a quote, a parenthesis or '>', so it returns empty when the cursor
  // already stands on one of them; callers take that as a missing name. On "NMTOKEN #IMPLIED" it
  // returns "NMTOKEN" and leaves i on the space.
  std::string_view Word() {
    const size_t from = i;
    while (!AtEnd() && !IsSpace(s[i]) && s[i] != '"' && s[i] != '\'' && s[i] != '(' && s[i] != ')' &&
           s[i] != '>') {
      ++i;
    }
    return s.substr(from, i - from);
  }
  // The text between the quotes; an unclosed literal runs to the end.
  std::string_view Quoted() {
    // The caller checks AtQuote first: the opening quote is read without a bounds test. On "'a>b'
    // x" this returns "a>b" and leaves i on the space after the closing quote.
    const char quote = s[i++];
    const size_t from = i;
    size_t close = s.find(quote, from);
    if (close == std::string_view::npos) close = s.size();
    // Without a closing quote i goes to the end, so AtEnd stops every loop that follows.
    i = close < s.size() ? close + 1 : close;
    return s.substr(from, close - from);
  }
  // From '(' to its matching ')', both included.
  std::string_view Group() {
    const size_t from = i;
    // Counting depth returns nested groups whole: "((a|b),c)*" yields "((a|b),c)". A group that
    // never closes runs to the end of the text.
    int depth = 0;
    while (!AtEnd()) {
      const char c = s[i++];
      if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
    return s.substr(from, i - from);
  }
};

// Used for content models and enumerations, so "( a | b )" is kept as "(a|b)".
std::string WithoutSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (!IsSpace(c)) out += c;
  }
  return out;
}

// A PUBLIC identifier with only one literal leaves systemId empty; any other first word leaves
// both empty. end is an offset into text, so callers add it to their own position.
TExternalID ReadExternalId(std::string_view text) {
  TExternalID id;
  TDeclCursor c{text};
  const std::string_view keyword = c.Word();
  c.SkipSpace();
  if (keyword == "SYSTEM") {
    if (c.AtQuote()) id.systemId = c.Quoted();
  } else if (keyword == "PUBLIC") {
    if (c.AtQuote()) id.publicId = c.Quoted();
    c.SkipSpace();
    if (c.AtQuote()) id.systemId = c.Quoted();
  }
  id.end = c.i;
  return id;
}

// Exact, case-sensitive match; NOTATION and enumerations are told apart by the caller, and any
// other word is Unknown.
TAttrType AttrTypeOf(std::string_view keyword) {
  static constexpr std::pair<std::string_view, TAttrType> kTypes[] = {
      {"CDATA", TAttrType::Cdata},     {"ID", TAttrType::Id},
      {"IDREF", TAttrType::IdRef},     {"IDREFS", TAttrType::IdRefs},
      {"ENTITY", TAttrType::Entity},   {"ENTITIES", TAttrType::Entities},
      {"NMTOKEN", TAttrType::NmToken}, {"NMTOKENS", TAttrType::NmTokens}};
  for (const auto& [text, type] : kTypes) {
    if (keyword == text) return type;
  }
  return TAttrType::Unknown;
}

// Where a declaration's closing '>' stands; quoted literals may hold a '>'.
const char* DeclarationEnd(const char* p, const char* end) {
  // On `"x>y">` the quoted '>' is passed over and the last one is returned. A quote that never
  // closes runs the declaration to end.
  while (p < end) {
    if (*p == '"' || *p == '\'') {
      const void* close = std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1));
      if (!close) return end;
      p = static_cast<const char*>(close) + 1;
    } else if (*p == '>') {
      return p;
    } else {
      ++p;
    }
  }
  return end;
}

}  // namespace

template <class TNode>
TNode* TXmlParser::Declare(TNvpListOf<TNode>& list, TNode node) {
  if (TNode* existing = list.Lookup(node.name)) {
    *existing = std::move(node);
    return existing;
  }
  if (declarations_ >= kMaxDeclarations) return nullptr;
  ++declarations_;
  return &list.Add(std::move(node));
}

void TXmlParser::ScanDoctype(const char* p) {
  kind_ = TPartKind::DtdDeclaration;
  name_.clear();
  content_.clear();
  // The DOCTYPE is only read from the document's own text; in an entity the part ends at the next
  // '>', which is not quote-aware.
  if (!entities_.Empty()) {
    // Markup inside an entity's text cannot declare the document's type: pass over it.
    const void* gt = std::memchr(p, '>', static_cast<size_t>(curEnd_ - p));
    partEnd_ = gt ? static_cast<const char*>(gt) + 1 : curEnd_;
    return;
  }
  // dtdStart_ and dtdEnd_ let the same DOCTYPE be met again without reading its declarations a
  // second time.
  if (p == dtdStart_) {
    // Scanned before this Restart: the declarations are still in the tables.
    partEnd_ = dtdEnd_;
    return;
  }
  // p + 9 steps over "<!DOCTYPE". Only the first DOCTYPE read is remembered.
  partEnd_ = ReadDeclarations(p + 9, false);
  if (!dtdStart_) {
    dtdStart_ = p;
    dtdEnd_ = partEnd_;
  }
}

// Walks the rest of a DOCTYPE (externalSubset false) or a whole external subset, reading the declarations.
// Returns the position after the DOCTYPE's closing '>' (or the end of the buffer).
const char* TXmlParser::ReadDeclarations(const char* p, bool externalSubset) {
  // A zero byte ends the current text; above base it ends an entity entered here, which is left,
  // while at base it ends the read.
  const int base = entities_.Count();
  // An external subset has no root name and is all subset, so both flags start true.
  bool haveRoot = externalSubset;
  bool inSubset = externalSubset;
  for (;;) {
    const char c = *p;
    if (Stopped()) return docEnd_;  // the rest of the document is not read
    if (c == '\0') {
      if (entities_.Count() > base) {
        p = LeaveEntity();
        continue;
      }
      return p;
    }
    if (IsSpace(c)) {
      ++p;
    } else if (!haveRoot && IsNameStart(c)) {
      const char* name = p;
      while (!Is(*p, xmlchar::kRootNameEnd)) ++p;
      rootName_.assign(name, static_cast<size_t>(p - name));
      haveRoot = true;
    } else if (!inSubset && (StartsWith(p, "SYSTEM") || StartsWith(p, "PUBLIC"))) {
      const TExternalID id = ReadExternalId({p, static_cast<size_t>(curEnd_ - p)});
      p += id.end;
      // The subset is read as an entity of depth 1, from its first "<!" (whatever stands before
      // that is passed over), and reading resumes after the external ID once it is left.
      TExpansion subset = ExternalExpansion(id.systemId, id.publicId, {}, 1);
      if (subset.allowed) {
        EnterEntity(p, std::move(subset));
        ReadDeclarations(Find(entities_.Top().Begin(), "<!"), true);
        p = LeaveEntity();
      }
    } else if (c == '[') {
      inSubset = true;
      ++p;
    } else if (c == ']') {
      // In an external subset there is no internal subset for ']' to close.
      if (!externalSubset) inSubset = false;
      ++p;
    } else if (c == '%') {
      p = ExpandParameterReference(p);
    } else if (c == '>') {
      // Only a '>' outside the internal subset, at the depth this read began, closes the DOCTYPE;
      // one inside a parameter entity's text is passed over.
      if (!inSubset && !externalSubset && entities_.Count() == base) return p + 1;
      ++p;
    } else if (c == '<') {
      p = ReadMarkupDeclaration(p);
    } else {
      ++p;
    }
  }
}

// At a '%' between declarations: steps into the parameter entity's text, or past the reference.
const char* TXmlParser::ExpandParameterReference(const char* p) {
  // A '%' not followed by a name, or whose name is not closed by ';', is passed over alone.
  // "%ent;" of a declared, allowed entity moves into its text and resumes after the ';'; otherwise
  // the whole reference is skipped.
  if (!IsNameStart(p[1])) return p + 1;
  const char* q = p + 1;
  while (*q != '\0' && *q != ';' && !IsSpace(*q) && *q != '%' && *q != '<' && *q != '>' && *q != '"' &&
         *q != '\'') {
    ++q;
  }
  if (*q != ';') return p + 1;
  const char* resume = q + 1;
  const TEntityDef* def = parameterEntities_.Lookup({p + 1, static_cast<size_t>(q - (p + 1))});
  if (!def) return resume;
  TExpansion expansion = Expansion(*def, 1);
  if (!expansion.allowed) return resume;
  EnterEntity(resume, std::move(expansion));
  return entities_.Top().Begin();
}

const char* TXmlParser::ReadMarkupDeclaration(const char* p) {
  // close is where the closing sequence stands; when it is at the buffer end the construct is
  // reported up to there.
  const auto report = [&](TDeclarationKind kind, const char* close, size_t closeLength) {
    const char* end = close < curEnd_ ? close + closeLength : curEnd_;
    DeclarationFound({kind, {p, static_cast<size_t>(end - p)}});
    return end;
  };
  // Comments are tested before the declarations because "<!--" also begins with "<!".
  if (StartsWith(p, "<!--")) return report(TDeclarationKind::Comment, Find(p + 4, "-->"), 3);
  if (StartsWith(p, "<?")) return report(TDeclarationKind::ProcessingInstruction, Find(p + 2, "?>"), 2);

  using TReader = void (TXmlParser::*)(std::string_view);
  static constexpr std::pair<std::string_view, TReader> kDeclarations[] = {
      {"<!ELEMENT", &TXmlParser::ReadElementDeclaration},
      {"<!ATTLIST", &TXmlParser::ReadAttributeListDeclaration},
      {"<!ENTITY", &TXmlParser::ReadEntityDeclaration},
      {"<!NOTATION", &TXmlParser::ReadNotationDeclaration}};
  for (const auto& [keyword, read] : kDeclarations) {
    if (!StartsWith(p, keyword)) continue;
    const char* body = p + keyword.size();
    // The reader is given the text between the keyword and the quote-aware closing '>'.
    const char* end = DeclarationEnd(body, curEnd_);
    (this->*read)({body, static_cast<size_t>(end - body)});
    return end < curEnd_ ? end + 1 : curEnd_;
  }
  // Unrecognised markup is reported as an error up to the next '>', found without regard to
  // quotes.
  const void* gt = std::memchr(p + 1, '>', static_cast<size_t>(curEnd_ - (p + 1)));
  return report(TDeclarationKind::Error, gt ? static_cast<const char*>(gt) : curEnd_, 1);
}

void TXmlParser::ReadElementDeclaration(std::string_view body) {
  std::string text;
  // Parameter references outside literals are expanded before the name and model are read.
  ExpandParameterEntities(body, text, true, 0);
  TDeclCursor c{text};
  c.SkipSpace();
  const std::string_view name = c.Word();
  if (name.empty()) return;
  // "( #PCDATA | b )*" becomes "(#PCDATA|b)*", which is Mixed; "EMPTY" is Empty; any other group
  // is ChildsOnly; everything else stays Any.
  std::string definition = WithoutSpace(c.s.substr(c.i));
  TElementType type = TElementType::Any;
  if (definition == "EMPTY") {
    type = TElementType::Empty;
  } else if (definition.starts_with("(#PCDATA")) {
    type = TElementType::Mixed;
  } else if (definition.starts_with("(")) {
    type = TElementType::ChildsOnly;
  }
  // An element created earlier by an attribute list is reused; a repeated element declaration
  // overwrites its model.
  TElemDef* elem = elements_.Lookup(name);
  if (!elem) {
    TElemDef fresh;
    fresh.name = name;
    elem = Declare(elements_, std::move(fresh));
    if (!elem) return;
  }
  // The attribute definitions stay: an attribute list may be declared before its element.
  elem->definition = std::move(definition);
  elem->elementType = type;
}

void TXmlParser::ReadAttributeListDeclaration(std::string_view body) {
  std::string text;
  ExpandParameterEntities(body, text, true, 0);
  TDeclCursor c{text};
  c.SkipSpace();
  const std::string_view elemName = c.Word();
  if (elemName.empty()) return;
  TElemDef* elem = elements_.Lookup(elemName);
  if (!elem) {
    TElemDef fresh;
    fresh.name = elemName;
    // An element met only in an attribute list is given the model "ANY".
    fresh.definition = "ANY";
    elem = Declare(elements_, std::move(fresh));
    if (!elem) return;
  }
  // A quoted default has parameter entities and character references replaced.
  const auto declaredValue = [this](std::string_view literal) {
    // Inside a literal every parameter reference is expanded, then character references are
    // replaced.
    std::string expanded;
    ExpandParameterEntities(literal, expanded, false, 0);
    return ReplaceCharReferences(expanded);
  };
  for (;;) {
    c.SkipSpace();
    if (c.AtEnd()) break;
    TAttrDef def;
    def.name = c.Word();
    if (def.name.empty()) {
      // Word returns empty on a quote, parenthesis or '>'; stepping one byte keeps the loop from
      // standing still.
      ++c.i;  // a stray character: pass over it
      continue;
    }
    c.SkipSpace();
    if (c.Peek() == '(') {
      def.typeDefinition = WithoutSpace(c.Group());
      def.attrType = TAttrType::Enumeration;
    } else {
      const std::string_view type = c.Word();
      if (type == "NOTATION") {
        c.SkipSpace();
        if (c.Peek() == '(') def.notationList = WithoutSpace(c.Group());
        def.attrType = TAttrType::Notation;
      } else {
        def.attrType = AttrTypeOf(type);
      }
    }
    c.SkipSpace();
    // #IMPLIED, an unknown keyword, or #FIXED without a literal leave defaultType Implied and no
    // value.
    if (c.Peek() == '#') {
      const std::string_view keyword = c.Word();
      if (keyword == "#REQUIRED") {
        def.defaultType = TAttrDefaultType::Required;
      } else if (keyword == "#FIXED") {
        c.SkipSpace();
        if (c.AtQuote()) {
          def.value = declaredValue(c.Quoted());
          def.defaultType = TAttrDefaultType::Fixed;
        }
      }
    } else if (c.AtQuote()) {
      def.value = declaredValue(c.Quoted());
      def.defaultType = TAttrDefaultType::Default;
    }
    // A later definition of the same attribute replaces the earlier, and with it whether it supplies a value.
    const bool suppliesValue =
        def.defaultType == TAttrDefaultType::Default || def.defaultType == TAttrDefaultType::Fixed;
    TAttrDef* kept = Declare<TAttrDef>(*elem, std::move(def));
    // When the declaration limit drops the definition, withValue is left as it was.
    if (!kept) continue;
    if (suppliesValue) {
      elem->withValue.insert(kept->name);
    } else {
      elem->withValue.erase(kept->name);
    }
  }
}

void TXmlParser::ReadEntityDeclaration(std::string_view body) {
  std::string text;
  ExpandParameterEntities(body, text, true, 0);
  TDeclCursor c{text};
  c.SkipSpace();
  bool parameter = false;
  // A '%' before the name makes it a parameter entity, kept in its own table.
  if (c.Peek() == '%') {
    parameter = true;
    ++c.i;
    c.SkipSpace();
  }
  TEntityDef def;
  def.name = c.Word();
  if (def.name.empty()) return;
  c.SkipSpace();
  if (c.AtQuote()) {
    const std::string_view literal = c.Quoted();
    // A parameter entity's literal keeps its %references; they are expanded where the entity is
    // used. A general entity's are expanded now.
    if (parameter) {
      def.value = ReplaceCharReferences(literal);
    } else {
      std::string expanded;
      ExpandParameterEntities(literal, expanded, false, 0);
      def.value = ReplaceCharReferences(expanded);
    }
  } else {
    const std::string_view rest = c.s.substr(c.i);
    // Neither a literal nor an external ID: the declaration is dropped.
    if (!rest.starts_with("SYSTEM") && !rest.starts_with("PUBLIC")) return;
    const TExternalID id = ReadExternalId(rest);
    c.i += id.end;
    def.external = true;
    def.systemId = id.systemId;
    def.publicId = id.publicId;
    c.SkipSpace();
    // NDATA names the notation of an unparsed entity.
    if (c.Word() == "NDATA") {
      c.SkipSpace();
      def.notation = c.Word();
    }
  }
  Declare(parameter ? parameterEntities_ : generalEntities_, std::move(def));
}

void TXmlParser::ReadNotationDeclaration(std::string_view body) {
  std::string text;
  ExpandParameterEntities(body, text, true, 0);
  TDeclCursor c{text};
  c.SkipSpace();
  TNotationDef def;
  def.name = c.Word();
  if (def.name.empty()) return;
  c.SkipSpace();
  // A notation without an external ID is still declared, with empty identifiers.
  const TExternalID id = ReadExternalId(c.s.substr(c.i));
  def.value = id.systemId;
  def.publicId = id.publicId;
  Declare(notations_, std::move(def));
}

// Replaces every %name; of a declared parameter entity by its text, itself expanded the same way. With
// skipLiterals, quoted literals are copied as they are (their references are the caller's business).
void TXmlParser::ExpandParameterEntities(std::string_view text, std::string& out, bool skipLiterals,
                                         int depth) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Quoted text is copied whole; an unclosed quote copies the rest.
    if (skipLiterals && (c == '"' || c == '\'')) {
      const size_t close = text.find(c, i + 1);
      const size_t stop = close == std::string_view::npos ? text.size() : close + 1;
      out.append(text.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (c != '%' || i + 1 >= text.size() || !IsNameStart(text[i + 1])) {
      out += c;
      ++i;
      continue;
    }
    // The name runs to ';'; white space, '%' or a quote first means no reference, and only the '%'
    // is copied before scanning goes on.
    size_t semi = i + 1;
    while (semi < text.size() && text[semi] != ';' && !IsSpace(text[semi]) && text[semi] != '%' &&
           text[semi] != '"' && text[semi] != '\'') {
      ++semi;
    }
    if (semi >= text.size() || text[semi] != ';') {
      out += c;
      ++i;
      continue;
    }
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    i = semi + 1;
    const TEntityDef* def = parameterEntities_.Lookup(name);
    // An undeclared reference is copied as written: for "%a;" at 0, i becomes 3 and the copy
    // starts at 3 - 1 - 2 = 0 for 3 bytes.
    if (!def) {
      out.append(text.substr(i - name.size() - 2, name.size() + 2));
      continue;
    }
    const TExpansion expansion = Expansion(*def, depth + 1);
    // Expansion decides by depth whether the text may be used; a refused expansion adds nothing.
    if (expansion.allowed) ExpandParameterEntities(expansion.text, out, skipLiterals, depth + 1);
  }
}

// Character references in a declared value become their characters (UTF-8, like the whole document).
std::string TXmlParser::ReplaceCharReferences(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    // On "a&#65;b" amp is 1, semi 5, and "65" goes to AppendCharReference. An "&#" with no later
    // ';' ends the search, and the rest is copied as written.
    const size_t amp = text.find("&#", pos);
    if (amp == std::string_view::npos) break;
    const size_t semi = text.find(';', amp + 2);
    if (semi == std::string_view::npos) break;
    out.append(text.substr(pos, amp - pos));
    const std::string_view digits = text.substr(amp + 2, semi - amp - 2);
    AppendCharReference(out, digits);
    pos = semi + 1;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace fw
