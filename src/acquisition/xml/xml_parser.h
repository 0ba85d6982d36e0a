// TXmlParser: a small, non-validating, never-failing XML pull parser producing UTF-8 text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "acquisition/xml/entity_stack.h"
#include "acquisition/xml/nvp_list.h"
#include "acquisition/xml/xml_declarations.h"
#include "acquisition/xml/xml_kinds.h"

namespace fw {

// Walks one document held whole in memory. After OpenFile (or OpenString) and Restart, each Next moves to
// the next part (prolog, comment, processing instruction, document type declaration, tag, text, CDATA
// section) and exposes its kind, name, content and attributes until the following call.
//
// A part only sets what belongs to it; the rest keeps the value of the part before (the feed extraction
// relies on this): tags set the name and attributes but keep the content; text and CDATA set the content
// but keep the name; comments change nothing; a white-space-only text empties the content without being
// reported (while CollapseWhitespace is on).
//
// Text comes out as UTF-8 whatever the document's encoding: opening a document decodes it whole first (see
// DecodeDocument). Character references become their characters; an HTML name a feed uses undeclared
// ("&nbsp;") gives its character.
//
// Malformed documents are never rejected: an unclosed construct runs to the end of its buffer. Entity
// expansion is bounded (nesting depth and total size), and the document never makes the parser read a file
// or fetch an address: external entities go through OpenExternalEntity, which yields an empty document.
//
// One thread at a time; parsers share nothing.
class TXmlParser {
 public:
  // Entities nest at most this deep; a reference beyond it expands to nothing.
  static constexpr int kMaxEntityDepth = 16;
  // The replacement text expanded during one pass, together with the declared attribute values copied into
  // tags, is at most the larger of this and ten times the document. Each expansion or copy also costs one.
  static constexpr size_t kMinExpansionBudget = size_t{8} << 20;
  // A tag keeps at most this many attributes, written or declared; the rest are read over. No real tag
  // comes near it, and it keeps a small document from making the parser hold a hundred bytes for each byte
  // sent (three million attributes in one tag are 15 MB of text).
  static constexpr int kMaxAttributesPerTag = 4096;
  // The document type declaration keeps at most this many declarations of new names (entities, notations,
  // elements and their attributes, together); later ones are read over. A redeclaration still replaces.
  static constexpr int kMaxDeclarations = 65536;

  TXmlParser();
  virtual ~TXmlParser();
  TXmlParser(const TXmlParser&) = delete;
  TXmlParser& operator=(const TXmlParser&) = delete;

  // Drops the document and every declaration; CollapseWhitespace goes back on.
  void Reset();
  // Reads the whole file. False when it cannot be read; the parser is then an empty document.
  // charset is the HTTP charset the document came with, used when the document names no encoding.
  bool OpenFile(const std::string& path, std::string_view charset = {});
  // Takes a document from memory; sourcePath only names it (for OpenExternalEntity overrides).
  void OpenString(std::string document, std::string sourcePath = {}, std::string_view charset = {});
  // Back to before the first part. Call after opening and before the first Next; call again to rescan
  // (the document type declaration is then skipped, its declarations are kept).
  void Restart();
  // The next part; false when the document is exhausted (and on every call after that).
  bool Next();
  // While *stop is true the document reads as ended: Next returns false, and a long tag, declaration list
  // or expansion in progress stops early. Lets a reader of a huge document give up at once (the program is
  // closing). Null (the default) never stops. The flag must outlive the parser's use.
  void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
  // The stop flag is set: a reader of the parts stops its own long work too.
  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  TPartKind PartKind() const { return kind_; }
  const std::string& PartName() const { return name_; }
  const std::string& PartContent() const { return content_; }
  const TAttrList& PartAttributes() const { return attrs_; }
  // Where the current part lies in the buffer being scanned (the document, or the text of an entity):
  // its first byte and the byte after it. A text part that runs into or out of an entity starts in one
  // buffer and ends in another. Null before the first part. Valid until the next call.
  const char* PartStart() const { return partStart_; }
  const char* PartEnd() const { return partEnd_; }

  // The document as UTF-8 (without a byte order mark, up to its first zero character), zero-terminated.
  std::string_view Document() const { return {docBegin_, static_cast<size_t>(docEnd_ - docBegin_)}; }
  const std::string& SourcePath() const { return sourcePath_; }
  // From the XML declaration, as written.
  const std::string& Version() const { return version_; }
  const std::string& Encoding() const { return encoding_; }
  bool Standalone() const { return standalone_; }
  // From the document type declaration.
  const std::string& RootName() const { return rootName_; }
  // What the document was read as ("UTF-8", "WINDOWS-1251", ...; see DecodeDocument), and what went wrong
  // in reading it (empty when nothing did).
  const std::string& DocumentEncoding() const { return documentEncoding_; }
  const std::string& DecodingProblem() const { return decodingProblem_; }

  // On: text parts are trimmed, runs of white space become one space, and empty ones are not reported.
  bool CollapseWhitespace() const { return collapseWhitespace_; }
  void SetCollapseWhitespace(bool on) { collapseWhitespace_ = on; }

  const TElemList& Elements() const { return elements_; }
  const TEntityList& GeneralEntities() const { return generalEntities_; }
  const TEntityList& ParameterEntities() const { return parameterEntities_; }
  const TNotationList& Notations() const { return notations_; }

 protected:
  // The document of an external entity or external subset. The base returns an empty parser without
  // looking at the identifiers: a feed must never make the program read a local file or fetch an address.
  virtual std::unique_ptr<TXmlParser> OpenExternalEntity(const std::string& systemId,
                                                         const std::string& publicId,
                                                         const std::string& notation);
  // Appends text from the document (UTF-8) to out. The base copies it.
  virtual void ConvertText(std::string_view text, std::string& out);
  // A comment, processing instruction or unrecognised markup inside the document type declaration.
  virtual void DeclarationFound(const TDeclarationInfo& info);

 private:
  // The text an entity reference stands for, once the depth and budget bounds have let it through.
  struct TExpansion {
    bool allowed = false;
    std::string_view text;
    std::unique_ptr<TXmlParser> parser;  // an external entity's own parser, which holds text
  };
  bool Spend(size_t size, int newLevels);
  TExpansion Expansion(const TEntityDef& def, int newLevels);
  TExpansion ExternalExpansion(const std::string& systemId, const std::string& publicId,
                               const std::string& notation, int newLevels);
  void EnterEntity(const char* resumePos, TExpansion expansion);
  const char* LeaveEntity();
  const char* Find(const char* from, std::string_view needle) const;

  void ScanProlog(const char* p);
  void ScanProcessingInstruction(const char* p);
  void ScanComment(const char* p);
  void ScanCdata(const char* p);
  void ScanTag(const char* p);
  bool ScanText(const char* p);
  const char* ScanAttributes(const char* p, const char* end, TAttrList& list);
  void ApplyAttributeDefaults(const TElemDef& elem);
  void ProcessAttributeValue(TAttr& attr);
  void ExpandValue(std::string_view text, std::string& out, int depth);

  // Document type declaration (xml_dtd.cpp).
  void ScanDoctype(const char* p);
  // Adds a declaration, or replaces the one of the same name; a new name beyond kMaxDeclarations is dropped.
  // Returns the declaration now kept under that name, or null.
  template <class TNode>
  TNode* Declare(TNvpListOf<TNode>& list, TNode node);
  const char* ReadDeclarations(const char* p, bool externalSubset);
  const char* ExpandParameterReference(const char* p);
  const char* ReadMarkupDeclaration(const char* p);
  void ReadElementDeclaration(std::string_view body);
  void ReadAttributeListDeclaration(std::string_view body);
  void ReadEntityDeclaration(std::string_view body);
  void ReadNotationDeclaration(std::string_view body);
  void ExpandParameterEntities(std::string_view text, std::string& out, bool skipLiterals, int depth);
  std::string ReplaceCharReferences(std::string_view text) const;

  // The document, zero-terminated.
  std::string document_;
  const char* docBegin_;
  const char* docEnd_;
  std::string sourcePath_;

  std::string version_;
  std::string encoding_;
  bool standalone_ = false;
  std::string rootName_;
  std::string documentEncoding_;
  std::string decodingProblem_;
  bool collapseWhitespace_ = true;
  // True when this object is a plain TXmlParser, whose ConvertText leaves ASCII text as it is.
  bool plainConversion_ = false;

  // The document type declaration read on the first pass: where it began and ended in the document.
  const char* dtdStart_ = nullptr;
  const char* dtdEnd_ = nullptr;
  TElemList elements_;
  TEntityList generalEntities_;
  TEntityList parameterEntities_;
  TNotationList notations_;

  // The current part.
  TPartKind kind_ = TPartKind::None;
  std::string name_;
  std::string content_;
  TAttrList attrs_;
  const char* partStart_ = nullptr;
  const char* partEnd_ = nullptr;
  bool finished_ = false;

  // The zero byte ending the buffer being scanned (the document or the top entity's text).
  const char* curEnd_;
  TEntityStack entities_;
  size_t expansionBudget_ = 0;
  size_t expanded_ = 0;
  int declarations_ = 0;  // declarations of new names kept so far (kMaxDeclarations)
  const std::atomic<bool>* stop_ = nullptr;
  std::string scratch_;
};

}  // namespace fw
