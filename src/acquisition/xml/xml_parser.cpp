#include "acquisition/xml/xml_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "acquisition/xml/xml_char_class.h"
#include "acquisition/xml/xml_decoding.h"
#include "acquisition/xml/xml_text.h"
#include "core/errors.h"
#include "core/file_util.h"
#include "core/html_entities.h"
#include "core/text.h"

namespace fw {

using xmlchar::Is;
using xmlchar::IsNameStart;
using xmlchar::IsSpace;

namespace {

// The first c in [p, end), or null. Most of what the scanner looks for is a few bytes away, where a loop
// beats the set-up of memchr; farther off memchr takes over.
inline const char* FindByte(const char* p, const char* end, char c) {
  const char* near = end - p > 16 ? p + 16 : end;
  for (; p < near; ++p) {
    if (*p == c) return p;
  }
  return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p))) : nullptr;
}

// Bytes that make an attribute value need more than copying: references, and the white space that becomes
// a plain space. The text is UTF-8 already.
constexpr std::array<bool, 256> kValueNeedsWork = [] {
  std::array<bool, 256> t{};
  t['&'] = t['\t'] = t['\n'] = t['\r'] = true;
  return t;
}();

}  // namespace

TXmlParser::TXmlParser() {
  Reset();
}

TXmlParser::~TXmlParser() = default;

void TXmlParser::Reset() {
  document_ = std::string();
  docBegin_ = document_.c_str();
  docEnd_ = docBegin_;
  sourcePath_.clear();
  version_.clear();
  encoding_.clear();
  standalone_ = false;
  rootName_.clear();
  documentEncoding_.clear();
  decodingProblem_.clear();
  collapseWhitespace_ = true;
  dtdStart_ = nullptr;
  dtdEnd_ = nullptr;
  elements_ = TElemList();
  generalEntities_ = TEntityList();
  parameterEntities_ = TEntityList();
  notations_ = TNotationList();
  declarations_ = 0;
  expansionBudget_ = kMinExpansionBudget;
  Restart();
}

bool TXmlParser::OpenFile(const std::string& path, std::string_view charset) {
  Reset();
  std::string content;
  try {
    if (!ReadFileToString(path, content)) return false;
  } catch (const EError&) {
    // A folder, a file without read permission, a read error: all mean "nothing to parse".
    Reset();
    return false;
  }
  OpenString(std::move(content), path, charset);
  return true;
}

void TXmlParser::OpenString(std::string document, std::string sourcePath, std::string_view charset) {
  Reset();
  TDecodedDocument decoded = DecodeDocument(std::move(document), charset);
  document_ = std::move(decoded.text);
  documentEncoding_ = std::move(decoded.encoding);
  decodingProblem_ = std::move(decoded.problem);
  // The document ends at its first zero byte, so that every buffer the scanner walks has exactly one zero,
  // at its end.
  if (const void* zero = std::memchr(document_.data(), 0, document_.size())) {
    document_.resize(static_cast<size_t>(static_cast<const char*>(zero) - document_.data()));
  }
  docBegin_ = document_.c_str();
  docEnd_ = docBegin_ + document_.size();
  sourcePath_ = std::move(sourcePath);
  expansionBudget_ = std::max(kMinExpansionBudget, document_.size() * 10);
  Restart();
}

void TXmlParser::Restart() {
  kind_ = TPartKind::None;
  name_.clear();
  content_.clear();
  attrs_.Clear();
  partStart_ = nullptr;
  partEnd_ = nullptr;
  finished_ = false;
  entities_.Clear();
  curEnd_ = docEnd_;
  expanded_ = 0;
  plainConversion_ = typeid(*this) == typeid(TXmlParser);
}

bool TXmlParser::Next() {
  if (finished_) return false;
  for (;;) {
    const char* p = partEnd_ ? partEnd_ : docBegin_;
    // An entity may end right where the one around it ends too, so leave as many as are used up.
    while (*p == '\0' && !entities_.Empty()) p = LeaveEntity();
    if (*p == '\0' || Stopped()) {
      partStart_ = docEnd_;
      partEnd_ = docEnd_;
      curEnd_ = docEnd_;
      entities_.Clear();
      finished_ = true;
      return false;
    }
    partStart_ = p;
    if (*p != '<') {
      if (ScanText(p)) return true;
      continue;
    }
    if (p[1] == '?') {
      if (StartsWith(p, "<?xml") && IsSpace(p[5])) {
        ScanProlog(p);
      } else {
        ScanProcessingInstruction(p);
      }
    } else if (p[1] == '!' && StartsWith(p + 2, "--")) {
      ScanComment(p);
    } else if (p[1] == '!' && StartsWith(p + 2, "DOCTYPE")) {
      ScanDoctype(p);
    } else if (p[1] == '!' && StartsWith(p + 2, "[CDATA[")) {
      ScanCdata(p);
    } else {
      ScanTag(p);
    }
    return true;
  }
}

const char* TXmlParser::Find(const char* from, std::string_view needle) const {
  // The closing delimiters are short and their first byte is rare in what they close: memchr leads.
  const size_t last = needle.size() - 1;
  while (curEnd_ - from > static_cast<ptrdiff_t>(last)) {
    const void* hit = std::memchr(from, needle[0], static_cast<size_t>(curEnd_ - from) - last);
    if (!hit) break;
    const char* p = static_cast<const char*>(hit);
    if (std::memcmp(p + 1, needle.data() + 1, last) == 0) return p;
    from = p + 1;
  }
  return curEnd_;
}

// ---- entities ----

// Every expansion, whether the scanner steps into it or a value is built from it, and every declared value
// copied into a tag passes here: newLevels more entities would be open at once, and size more bytes taken.
bool TXmlParser::Spend(size_t size, int newLevels) {
  if (entities_.Count() + newLevels > kMaxEntityDepth || expanded_ + size + 1 > expansionBudget_ || Stopped())
    return false;
  expanded_ += size + 1;
  return true;
}

TXmlParser::TExpansion TXmlParser::Expansion(const TEntityDef& def, int newLevels) {
  if (def.external) return ExternalExpansion(def.systemId, def.publicId, def.notation, newLevels);
  TExpansion expansion;
  expansion.text = def.value;
  expansion.allowed = Spend(def.value.size(), newLevels);
  return expansion;
}

// An external entity or subset: whatever OpenExternalEntity supplies. An empty one expands to nothing and
// costs nothing.
TXmlParser::TExpansion TXmlParser::ExternalExpansion(const std::string& systemId, const std::string& publicId,
                                                     const std::string& notation, int newLevels) {
  TExpansion expansion;
  expansion.parser = OpenExternalEntity(systemId, publicId, notation);
  if (!expansion.parser) return expansion;
  expansion.text = expansion.parser->Document();
  expansion.allowed = !expansion.text.empty() && Spend(expansion.text.size(), newLevels);
  return expansion;
}

// Scanning continues in the expansion's text (already paid for) until it is used up.
void TXmlParser::EnterEntity(const char* resumePos, TExpansion expansion) {
  TEntityStackNode& node = entities_.Push();
  node.resumePos = resumePos;
  node.resumeEnd = curEnd_;
  if (expansion.parser) {
    node.parser = std::move(expansion.parser);
  } else {
    node.text.assign(expansion.text);
  }
  curEnd_ = node.End();
}

const char* TXmlParser::LeaveEntity() {
  TEntityStackNode& node = entities_.Top();
  const char* resume = node.resumePos;
  curEnd_ = node.resumeEnd;
  entities_.Pop();
  return resume;
}

std::unique_ptr<TXmlParser> TXmlParser::OpenExternalEntity(const std::string& /*systemId*/,
                                                           const std::string& /*publicId*/,
                                                           const std::string& /*notation*/) {
  return std::make_unique<TXmlParser>();
}

void TXmlParser::ConvertText(std::string_view text, std::string& out) {
  out.append(text);
}

void TXmlParser::DeclarationFound(const TDeclarationInfo& /*info*/) {}

// ---- parts ----

void TXmlParser::ScanProlog(const char* p) {
  kind_ = TPartKind::Prolog;
  name_.clear();
  content_.clear();
  const char* stop = ScanAttributes(p + 5, curEnd_, attrs_);
  // The attribute scan may have stopped on the '>' of "?>".
  const char* close = Find(stop > p + 5 ? stop - 1 : stop, "?>");
  partEnd_ = close < curEnd_ ? close + 2 : curEnd_;
  const std::string& encoding = attrs_.ValueOf("encoding");
  if (entities_.Empty()) {
    version_ = attrs_.ValueOf("version");
    encoding_ = encoding;
    standalone_ = attrs_.ValueOf("standalone") == "yes";
  }
}

void TXmlParser::ScanProcessingInstruction(const char* p) {
  kind_ = TPartKind::ProcessingInstruction;
  const char* q = p + 2;
  while (!Is(*q, xmlchar::kPiTargetEnd)) ++q;
  name_.assign(p + 2, static_cast<size_t>(q - (p + 2)));
  const char* close = Find(q, "?>");
  partEnd_ = close < curEnd_ ? close + 2 : curEnd_;
  const char* c = q;
  while (c < close && IsSpace(*c)) ++c;
  content_.assign(c, static_cast<size_t>(close - c));
  ScanAttributes(content_.c_str(), content_.c_str() + content_.size(), attrs_);
}

void TXmlParser::ScanComment(const char* p) {
  kind_ = TPartKind::Comment;
  const char* close = Find(p + 4, "-->");
  partEnd_ = close < curEnd_ ? close + 3 : curEnd_;
}

void TXmlParser::ScanCdata(const char* p) {
  kind_ = TPartKind::Cdata;
  const char* start = p + 9;
  const char* close = Find(start, "]]>");
  content_.clear();
  ConvertText({start, static_cast<size_t>(close - start)}, content_);
  partEnd_ = close < curEnd_ ? close + 3 : curEnd_;
}

void TXmlParser::ScanTag(const char* p) {
  const char* q = p + 1;
  kind_ = TPartKind::StartTag;
  if (*q == '/') {
    kind_ = TPartKind::EndTag;
    ++q;
  }
  const char* nameStart = q;
  while (!Is(*q, xmlchar::kTagNameEnd)) ++q;
  name_.assign(nameStart, static_cast<size_t>(q - nameStart));
  const char* stop = ScanAttributes(q, curEnd_, attrs_);
  if (*stop == '/') kind_ = TPartKind::EmptyTag;
  const char* gt = FindByte(stop, curEnd_, '>');
  partEnd_ = gt ? gt + 1 : curEnd_;
  if (kind_ == TPartKind::EndTag) return;
  if (!elements_.Empty()) {
    if (const TElemDef* elem = elements_.Lookup(name_)) ApplyAttributeDefaults(*elem);
  }
  for (int i = 0; i < attrs_.Count() && !Stopped(); ++i) ProcessAttributeValue(attrs_.At(i));
}

namespace {

// The attribute just read into the list's spare node joins the tag, unless the tag is full: then the spare
// node is simply read into again by the next attribute.
void KeepAttribute(TAttrList& list) {
  if (list.Count() < TXmlParser::kMaxAttributesPerTag) list.InsertSpare();
}

}  // namespace

const char* TXmlParser::ScanAttributes(const char* p, const char* end, TAttrList& list) {
  list.Clear();
  for (;;) {
    while (IsSpace(*p)) ++p;
    if (!IsNameStart(*p) || Stopped()) return p;  // also '\0', '>', and the '/' of an empty tag
    const char* name = p;
    while (!Is(*p, xmlchar::kAttrNameEnd)) ++p;
    TAttr& attr = list.Spare();
    attr.name.assign(name, static_cast<size_t>(p - name));
    attr.value.clear();
    attr.valueKind = TAttrValueKind::Normal;
    attr.attrType = TAttrType::Unknown;
    // An attribute without '=' or without a quoted value ends at the tag's end rather than reaching into
    // the markup after it.
    while (*p != '=' && *p != '>' && *p != '\0' && !(p[0] == '/' && p[1] == '>')) ++p;
    if (*p != '=') {
      KeepAttribute(list);
      return p;
    }
    ++p;
    while (*p != '"' && *p != '\'' && *p != '>' && *p != '\0' && !(p[0] == '/' && p[1] == '>')) ++p;
    if (*p != '"' && *p != '\'') {
      KeepAttribute(list);
      return p;
    }
    const char quote = *p++;
    const char* close = FindByte(p, end, quote);
    const char* valueEnd = close ? close : end;
    attr.value.assign(p, static_cast<size_t>(valueEnd - p));
    KeepAttribute(list);
    if (!close) return end;
    p = valueEnd + 1;
  }
}

// The attributes the tag writes take their declared type (only the last of a repeated name, the one a
// lookup finds); then the declared values the tag lacks are copied in. A copy is paid for from the
// expansion budget like an entity's text, since a small document can declare a large value once and name
// its element millions of times. When the budget runs out the tag keeps what it was written with, and the
// remaining copies are not attempted, so that a spent budget costs nothing more per tag.
void TXmlParser::ApplyAttributeDefaults(const TElemDef& elem) {
  const int written = attrs_.Count();
  for (int i = 0; i < written; ++i) {
    TAttr& attr = attrs_.At(i);
    const TAttrDef* def = elem.Lookup(attr.name);
    if (!def || attrs_.Lookup(attr.name) != &attr) continue;
    attr.attrType = def->attrType;
    if (def->defaultType == TAttrDefaultType::Implied) {
      attr.valueKind = TAttrValueKind::Implied;
    } else if (def->defaultType == TAttrDefaultType::Fixed && Spend(def->value.size(), 0)) {
      attr.valueKind = TAttrValueKind::Fixed;
      attr.value = def->value;
    }
  }
  for (const std::string& name : elem.withValue) {
    if (attrs_.Lookup(name)) continue;
    const TAttrDef* def = elem.Lookup(name);
    if (!def) continue;
    if (attrs_.Count() >= kMaxAttributesPerTag || !Spend(def->value.size(), 0)) break;
    TAttr& added = attrs_.Spare();
    added.name = def->name;
    added.value = def->value;
    added.valueKind =
        def->defaultType == TAttrDefaultType::Fixed ? TAttrValueKind::Fixed : TAttrValueKind::Default;
    added.attrType = def->attrType;
    attrs_.InsertSpare();
  }
}

void TXmlParser::ProcessAttributeValue(TAttr& attr) {
  if (plainConversion_ && (attr.attrType == TAttrType::Unknown || attr.attrType == TAttrType::Cdata)) {
    // Most values are plain ASCII without references: nothing to decode, convert or normalise.
    bool plain = true;
    for (const char c : attr.value) {
      if (kValueNeedsWork[static_cast<unsigned char>(c)]) {
        plain = false;
        break;
      }
    }
    if (plain) return;
  }
  scratch_.clear();
  ExpandValue(attr.value, scratch_, 0);
  if (attr.attrType == TAttrType::Unknown || attr.attrType == TAttrType::Cdata) {
    for (char& c : scratch_) {
      if (IsSpace(c)) c = ' ';
    }
  } else {
    CollapseSpaces(scratch_);
  }
  attr.value.swap(scratch_);
}

// One pass over an attribute value: every reference is decoded exactly once, and a declared entity's
// replacement text is expanded the same way before it is inserted.
void TXmlParser::ExpandValue(std::string_view text, std::string& out, int depth) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) {
      ConvertText(text.substr(pos), out);
      return;
    }
    if (amp > pos) ConvertText(text.substr(pos, amp - pos), out);
    const size_t semi = text.find(';', amp + 1);
    if (semi == std::string_view::npos) {
      ConvertText(text.substr(amp), out);
      return;
    }
    const std::string_view name = text.substr(amp + 1, semi - amp - 1);
    pos = semi + 1;
    if (!name.empty() && name[0] == '#') {
      AppendCharReference(out, name.substr(1));
      continue;
    }
    if (const char c = PredefinedEntity(name)) {
      out += c;
      continue;
    }
    const TEntityDef* def = generalEntities_.Lookup(name);
    if (!def) {
      const std::string_view html = HtmlEntityText(name);
      ConvertText(html.empty() ? text.substr(amp, semi + 1 - amp) : html, out);
      continue;
    }
    const TExpansion expansion = Expansion(*def, depth + 1);
    if (expansion.allowed) ExpandValue(expansion.text, out, depth + 1);
  }
}

bool TXmlParser::ScanText(const char* p) {
  kind_ = TPartKind::Text;
  content_.clear();
  if (collapseWhitespace_) {
    // Most text parts are the indentation between tags: pass over them without converting anything.
    const char* q = p;
    while (IsSpace(*q)) ++q;
    if (*q == '<' || (*q == '\0' && entities_.Empty())) {
      partEnd_ = q;
      return false;
    }
  }
  for (;;) {
    const char* end = curEnd_;
    const void* ltHit = std::memchr(p, '<', static_cast<size_t>(end - p));
    const char* lt = ltHit ? static_cast<const char*>(ltHit) : end;
    bool entered = false;
    bool noSemicolon = false;  // none left before lt: every further '&' is a lone one
    while (p < lt) {
      const char* amp = FindByte(p, lt, '&');
      if (!amp) {
        ConvertText({p, static_cast<size_t>(lt - p)}, content_);
        p = lt;
        break;
      }
      if (amp > p) ConvertText({p, static_cast<size_t>(amp - p)}, content_);
      // A reference ends at the next ';' within this run of text; it never reaches across markup.
      const char* semi = noSemicolon ? nullptr : FindByte(amp + 1, lt, ';');
      if (!semi) {
        noSemicolon = true;
        p = amp + 1;  // a lone '&' is dropped
        continue;
      }
      const std::string_view name(amp + 1, static_cast<size_t>(semi - (amp + 1)));
      p = semi + 1;
      if (!name.empty() && name[0] == '#') {
        AppendCharReference(content_, name.substr(1));
        continue;
      }
      if (const char c = PredefinedEntity(name)) {
        content_ += c;
        continue;
      }
      const TEntityDef* def = generalEntities_.Lookup(name);
      if (!def) {
        // An HTML name feeds use undeclared gives its character; any other unknown entity leaves its name.
        const std::string_view html = HtmlEntityText(name);
        ConvertText(html.empty() ? name : html, content_);
        continue;
      }
      TExpansion expansion = Expansion(*def, 1);
      if (expansion.allowed) {
        EnterEntity(p, std::move(expansion));
        entered = true;
        break;
      }
    }
    if (entered) {
      p = entities_.Top().Begin();
      continue;
    }
    if (p < end || entities_.Empty()) break;
    p = LeaveEntity();
  }
  partEnd_ = p;
  if (!collapseWhitespace_) return true;
  CollapseSpaces(content_);
  return !content_.empty();
}

}  // namespace fw
