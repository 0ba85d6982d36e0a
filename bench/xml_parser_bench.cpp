// Walking a 5 MB RSS and Atom document: our parser against expat, the libxml2 reader and a bare '<' scan.
// Then documents built to make lists grow: one tag with very many attributes, a DTD with very many
// declarations. The time per attribute or declaration must stay flat as their number grows a hundredfold.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/xmlreader.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "acquisition/xml/xml_parser.h"

namespace {

// The generators check this size before each item, so a document ends up past 5,000,000 bytes by
// less than one item plus its closing tags.
constexpr size_t kDocumentSize = 5'000'000;

// A small deterministic generator, so every run walks the same documents.
class TRandom {
 public:
  // One step of a 64-bit linear congruential generator. The result is bits 33 to 63 of the new
  // state, so it always fits in 31 bits.
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // Returns a value in [0, n) by taking the remainder, so n must be above zero.
  size_t Below(size_t n) { return Next() % n; }

 private:
  // Each document builder makes its own TRandom, and every one starts from this seed, so a given
  // builder yields the same bytes on every run.
  uint64_t state_ = 0x5EEDF00D;
};

// Words of an English-language news feed. Real feeds are mostly ASCII (the feeds of the shared corpus have
// 0.6% bytes above 0x7F overall, 0.07% in the median feed): typographic quotes and dashes, accented names,
// and now and then a character the code page lacks. The generated text lands near 1%.
constexpr std::string_view kWords[] = {
    "the",   "government", "announced", "new",       "measures",   "to",        "support",   "markets",
    "after", "a",          "week",      "of",        "turmoil",    "in",        "analysts",  "said",
    "on",    "Tuesday",    "while",     "investors", "remained",   "cautious",  "about",     "inflation",
    "and",   "rates",      "across",    "Europe",    "technology", "shares",    "rose",      "for",
    "third", "straight",   "session",   "central",   "bank",       "officials", "expected",  "growth",
    "slow",  "this",       "year",      "report",    "showed",     "that",      "companies", "hired",
};
// Sentence picks one of these for about one word in 40, which brings non-ASCII bytes into the
// English text.
constexpr std::string_view kSpecialWords[] = {
    "minister\xE2\x80\x99s",
    "\xE2\x80\x9Cquoted\xE2\x80\x9D",
    "\xE2\x80\x94",
    "caf\xC3\xA9",
    "Z\xC3\xBCrich",
    "S\xC3\xA3o Paulo",
    "\xE2\x82\xAC"
    "5bn",
    "it\xE2\x80\x99s",
    "na\xC3\xAFve",
    "\xE5\x8C\x97\xE4\xBA\xAC",
};
// Greek text, for a feed whose every word needs converting (and comes out as substitutes).
constexpr std::string_view kGreekWords[] = {
    "\xCE\xB7",
    "\xCE\xBA\xCF\x85\xCE\xB2\xCE\xAD\xCF\x81\xCE\xBD\xCE\xB7\xCF\x83\xCE\xB7",
    "\xCE\xB1\xCE\xBD\xCE\xB1\xCE\xBA\xCE\xBF\xCE\xAF\xCE\xBD\xCF\x89\xCF\x83\xCE\xB5",
    "\xCE\xBD\xCE\xAD\xCE\xB1",
    "\xCE\xBC\xCE\xAD\xCF\x84\xCF\x81\xCE\xB1",
    "\xCE\xB3\xCE\xB9\xCE\xB1",
    "\xCF\x84\xCE\xB9\xCF\x82",
    "\xCE\xB1\xCE\xB3\xCE\xBF\xCF\x81\xCE\xAD\xCF\x82",
};

// Read by Sentence on every word. Only GreekRss sets it, and it clears it again straight after
// building its document, so Rss and Atom always get English text, whichever is built first.
bool greekText = false;

// Words are joined by single spaces, with none leading or trailing. A word count of zero gives an
// empty string.
std::string Sentence(TRandom& rnd, size_t words) {
  std::string s;
  for (size_t i = 0; i < words; ++i) {
    if (i > 0) s += ' ';
    // A Greek document draws every word from the Greek list and never calls rnd.Below(40), so it
    // uses a different number stream from an English one.
    if (greekText) {
      s += kGreekWords[rnd.Below(std::size(kGreekWords))];
    } else if (rnd.Below(40) == 0) {
      s += kSpecialWords[rnd.Below(std::size(kSpecialWords))];
    } else {
      s += kWords[rnd.Below(std::size(kWords))];
    }
  }
  return s;
}

// Each item carries text in two forms: the description escapes its HTML as entities, and
// content:encoded holds raw HTML in a CDATA section. Both text paths of a parser are therefore
// exercised.
std::string RssDocument() {
  TRandom rnd;
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
      "xmlns:atom=\"http://www.w3.org/2005/Atom\">\n<channel>\n"
      "  <title>Example News \xE2\x80\x93 World</title>\n  <link>https://www.example-news.com/world</link>\n"
      "  <atom:link href=\"https://www.example-news.com/world/rss\" rel=\"self\" "
      "type=\"application/rss+xml\"/>\n"
      "  <description>The latest world news</description>\n  <language>en-gb</language>\n";
  // The id for item n is 100000 + n, so every link, guid and media URL is distinct.
  for (int n = 0; doc.size() < kDocumentSize; ++n) {
    const std::string id = std::to_string(100000 + n);
    doc += "  <item>\n    <title>" + Sentence(rnd, 6 + rnd.Below(8)) + "</title>\n";
    doc += "    <link>https://www.example-news.com/world/2024/mar/12/story-" + id +
           "?utm_source=rss&amp;utm_medium=feed</link>\n";
    doc += "    <guid isPermaLink=\"false\">urn:uuid:" + id + "-4f1c-9a2b-" + id + "</guid>\n";
    // n % 50 + 10 gives minutes 10 to 59. For example, n = 73 gives "14:33:05".
    doc += "    <pubDate>Tue, 12 Mar 2024 14:" + std::to_string(10 + n % 50) + ":05 GMT</pubDate>\n";
    doc += "    <dc:creator>Jane Doe and Jos\xC3\xA9 Mart\xC3\xADnez</dc:creator>\n";
    doc += "    <category domain=\"https://www.example-news.com/tags\">World news</category>\n";
    // "&amp;amp;" is escaped twice. It parses to the literal text "&amp;", which is still an
    // entity for whatever reads the HTML later.
    doc += "    <description>&lt;p&gt;" + Sentence(rnd, 20 + rnd.Below(20)) + "&lt;/p&gt;&lt;p&gt;" +
           Sentence(rnd, 10) + " &amp;amp; " + Sentence(rnd, 5) +
           " &lt;a href=&quot;https://www.example-news.com/" + id +
           "&quot;&gt;more&lt;/a&gt;&lt;/p&gt;</description>\n";
    doc += "    <content:encoded><![CDATA[<p>" + Sentence(rnd, 40 + rnd.Below(40)) +
           "</p><img src=\"https://img.example-news.com/" + id + ".jpg\" alt=\"photo\"/><p>" +
           Sentence(rnd, 30) + "</p>]]></content:encoded>\n";
    doc += "    <media:thumbnail url=\"https://img.example-news.com/" + id +
           "/thumb.jpg\" width=\"144\" height=\"81\"/>\n";
    doc += "    <media:content url=\"https://img.example-news.com/" + id +
           "/large.jpg\" medium=\"image\" type=\"image/jpeg\" width=\"1024\" height=\"576\"/>\n";
    // Only items 0, 4, 8 and so on get an enclosure, so some items are shorter than others.
    if (n % 4 == 0) {
      doc += "    <enclosure url=\"https://cdn.example-news.com/audio/" + id +
             ".mp3\" length=\"12345678\" type=\"audio/mpeg\"/>\n";
    }
    doc += "  </item>\n";
  }
  doc += "</channel>\n</rss>\n";
  return doc;
}

// Built the same way as RssDocument: Atom entries are added until the size limit is reached, with
// ids starting at 200000. Titles and content are HTML entity-escaped, and there is no CDATA.
std::string AtomDocument() {
  TRandom rnd;
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
      "xmlns:thr=\"http://purl.org/syndication/thread/1.0\" xml:lang=\"en\">\n"
      "  <title type=\"text\">Example Blog</title>\n  <id>tag:example-blog.org,2024:feed</id>\n"
      "  <link rel=\"self\" href=\"https://example-blog.org/feed.atom\"/>\n  "
      "<updated>2024-03-12T14:22:05Z</updated>\n";
  for (int n = 0; doc.size() < kDocumentSize; ++n) {
    const std::string id = std::to_string(200000 + n);
    doc += "  <entry>\n    <title type=\"html\">" + Sentence(rnd, 5 + rnd.Below(8)) + "</title>\n";
    doc += "    <link rel=\"alternate\" type=\"text/html\" href=\"https://example-blog.org/2024/03/post-" +
           id + ".html\"/>\n";
    doc +=
        "    <link rel=\"replies\" type=\"application/atom+xml\" href=\"https://example-blog.org/comments/" +
        id + ".atom\" thr:count=\"12\"/>\n";
    doc += "    <id>tag:example-blog.org,2024:post-" + id + "</id>\n";
    doc += "    <published>2024-03-12T14:22:05Z</published>\n    <updated>2024-03-12T15:01:44Z</updated>\n";
    doc +=
        "    <author><name>Ana Mar\xC3\xAD"
        "a L\xC3\xB3pez</name><uri>https://example-blog.org/ana</uri></author>\n";
    doc += "    <category term=\"economy\" scheme=\"https://example-blog.org/tags\" label=\"Economy\"/>\n";
    doc += "    <summary type=\"html\">&lt;p&gt;" + Sentence(rnd, 25) + "&lt;/p&gt;</summary>\n";
    doc += "    <content type=\"html\">&lt;p&gt;" + Sentence(rnd, 50 + rnd.Below(50)) +
           "&lt;/p&gt;&lt;blockquote&gt;" + Sentence(rnd, 15) +
           "&lt;/blockquote&gt;&lt;img src=&quot;https://example-blog.org/img/" + id +
           ".png&quot; /&gt;</content>\n";
    doc += "    <media:thumbnail url=\"https://example-blog.org/img/" + id +
           "-t.png\" width=\"120\" height=\"90\"/>\n";
    doc += "  </entry>\n";
  }
  doc += "</feed>\n";
  return doc;
}

// Built on first use, outside any timed loop, and then shared by every RSS benchmark.
const std::string& Rss() {
  static const std::string doc = RssDocument();
  return doc;
}

const std::string& Atom() {
  static const std::string doc = AtomDocument();
  return doc;
}

// The flag is set only for this one build and then cleared, so the Greek document is cached here
// and never leaks into Rss or Atom.
const std::string& GreekRss() {
  static const std::string doc = [] {
    greekText = true;
    std::string greek = RssDocument();
    greekText = false;
    return greek;
  }();
  return doc;
}

// Counts bytes at or above 0x80 as a share of all bytes. An empty document would give 0/0, which
// is NaN, but only generated documents are passed in.
double NonAsciiPercent(const std::string& doc) {
  size_t high = 0;
  for (const char c : doc) high += static_cast<unsigned char>(c) >= 0x80;
  return 100.0 * static_cast<double>(high) / static_cast<double>(doc.size());
}

// The parser is opened once, before timing starts, and Restart rewinds it on each iteration. Only
// the walk is timed here, while the expat and libxml2 runs also time building and freeing their
// parser.
void Feedwarden(benchmark::State& state, const std::string& doc) {
  fw::TXmlParser parser;
  parser.OpenString(doc);
  for (auto _ : state) {
    parser.Restart();
    size_t touched = 0;
    while (parser.Next()) {
      // Summing the sizes of names, contents and attributes makes the parser produce every piece,
      // in the same way the other walkers' counts do.
      touched += parser.PartName().size() + parser.PartContent().size();
      const fw::TAttrList& attrs = parser.PartAttributes();
      for (int i = 0; i < attrs.Count(); ++i) touched += attrs.NameAt(i).size() + attrs.ValueAt(i).size();
    }
    benchmark::DoNotOptimize(touched);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  // A counter only on this parser's runs: with it, the English and Greek results can be compared
  // against their share of non-ASCII bytes.
  state.counters["non_ascii_%"] = NonAsciiPercent(doc);
}

// attrs is an array of name/value pairs that ends in a null pointer, so the loop steps by two.
void XMLCALL ExpatStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  size_t& touched = *static_cast<size_t*>(data);
  touched += std::strlen(name);
  for (int i = 0; attrs[i]; i += 2) touched += std::strlen(attrs[i]) + std::strlen(attrs[i + 1]);
}

void XMLCALL ExpatEnd(void* data, const XML_Char* name) {
  *static_cast<size_t*>(data) += std::strlen(name);
}

// Expat can split one run of text across several calls; adding their lengths still counts each
// text byte once.
void XMLCALL ExpatText(void* data, const XML_Char* /*text*/, int length) {
  *static_cast<size_t*>(data) += static_cast<size_t>(length);
}

void Expat(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    size_t touched = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &touched);
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    XML_SetCharacterDataHandler(parser, ExpatText);
    // The whole document goes in one call marked final. The int cast holds because the documents
    // are about 5 MB. A rejection marks the run as failed, but the parser is still freed.
    if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != XML_STATUS_OK) {
      state.SkipWithError("expat rejected the document");
    }
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(touched);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// libxml2 returns null for nodes that have no name or no value; those count as zero.
size_t Length(const xmlChar* text) {
  return text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
}

// A new reader is made over the whole buffer in each iteration, with no URL, no encoding and no
// options.
void LibXml2Reader(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    size_t touched = 0;
    xmlTextReaderPtr reader =
        xmlReaderForMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, 0);
    while (xmlTextReaderRead(reader) == 1) {
      touched += Length(xmlTextReaderConstName(reader)) + Length(xmlTextReaderConstValue(reader));
      // The reader moves onto each attribute in turn. The next xmlTextReaderRead carries on from
      // the element, so no node is visited twice.
      while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
        touched += Length(xmlTextReaderConstName(reader)) + Length(xmlTextReaderConstValue(reader));
      }
    }
    xmlFreeTextReader(reader);
    benchmark::DoNotOptimize(touched);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// The floor for any tag scanner: jumping from one '<' to the next.
void MemchrTags(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    size_t tags = 0;
    const char* p = doc.data();
    const char* end = p + doc.size();
    // The search covers only the bytes after the last hit and stops when memchr finds none. Every
    // '<' byte is counted, including the raw HTML inside CDATA, but not the entity-escaped "&lt;".
    while (const void* hit = std::memchr(p, '<', static_cast<size_t>(end - p))) {
      ++tags;
      p = static_cast<const char*>(hit) + 1;
    }
    benchmark::DoNotOptimize(tags);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// Each wrapper below binds one walker to one cached document; the registrations at the end of the
// file list them.
void BM_Feedwarden_Rss(benchmark::State& state) {
  Feedwarden(state, Rss());
}
void BM_Expat_Rss(benchmark::State& state) {
  Expat(state, Rss());
}
void BM_LibXml2Reader_Rss(benchmark::State& state) {
  LibXml2Reader(state, Rss());
}
void BM_MemchrTags_Rss(benchmark::State& state) {
  MemchrTags(state, Rss());
}
void BM_Feedwarden_Atom(benchmark::State& state) {
  Feedwarden(state, Atom());
}
void BM_Expat_Atom(benchmark::State& state) {
  Expat(state, Atom());
}
void BM_LibXml2Reader_Atom(benchmark::State& state) {
  LibXml2Reader(state, Atom());
}
void BM_MemchrTags_Atom(benchmark::State& state) {
  MemchrTags(state, Atom());
}
void BM_Feedwarden_GreekRss(benchmark::State& state) {
  Feedwarden(state, GreekRss());
}
void BM_Expat_GreekRss(benchmark::State& state) {
  Expat(state, GreekRss());
}
void BM_LibXml2Reader_GreekRss(benchmark::State& state) {
  LibXml2Reader(state, GreekRss());
}

// Names in a scattered order, so that each lands somewhere inside the list rather than at an end.
std::string ScatteredName(char prefix, int64_t i, int64_t count) {
  // 7919 shares no factor with 10,000, 100,000 or 1,000,000, so i runs through every remainder
  // exactly once and all names are distinct. For example, with count 10,000, i = 1 gives "a7919"
  // and i = 2 gives "a5838".
  return prefix + std::to_string((i * 7919) % count);
}

// One whole pass: open (which reads the DTD) and walk every part, touching every attribute.
void WalkOnce(benchmark::State& state, const std::string& doc, int64_t items) {
  // The parser is built and opened inside the loop, because OpenString reads the DTD, and the
  // declaration handling is the part being measured.
  for (auto _ : state) {
    fw::TXmlParser parser;
    parser.OpenString(doc);
    parser.Restart();
    size_t touched = 0;
    while (parser.Next()) {
      const fw::TAttrList& attrs = parser.PartAttributes();
      for (int i = 0; i < attrs.Count(); ++i) touched += attrs.ValueAt(i).size();
    }
    benchmark::DoNotOptimize(touched);
  }
  // kIsIterationInvariantRate turns items into items per second over all iterations, and kInvert
  // flips that into seconds per item, so a flat value means the cost grows linearly.
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(items),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Feedwarden_SameNameAttributes(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::string doc = "<t";
  // Every attribute has the same name, "a". With 10,000 the tag is "<t" followed by 10,000 copies
  // of ` a="1"`, which tests how the attribute list copes with repeated names.
  for (int64_t i = 0; i < count; ++i) doc += " a=\"1\"";
  WalkOnce(state, doc + "/>", count);
}

void BM_Feedwarden_ScatteredAttributes(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::string doc = "<t";
  // Distinct names in a scattered order, so each new attribute lands inside the list of names
  // already seen.
  for (int64_t i = 0; i < count; ++i) doc += " " + ScatteredName('a', i, count) + "=\"1\"";
  WalkOnce(state, doc + "/>", count);
}

void BM_Feedwarden_EntityDeclarations(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::string doc = "<!DOCTYPE r [";
  for (int64_t i = 0; i < count; ++i) doc += "<!ENTITY " + ScatteredName('e', i, count) + " \"v\">";
  // The body refers to e0, which exists for every count because i = 0 maps to 0.
  WalkOnce(state, doc + "]><r>&e0;</r>", count);
}

// Each attribute declared twice (the second replaces the first), one in ten with a default the tag gets.
void BM_Feedwarden_AttlistDeclarations(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::string doc = "<!DOCTYPE r [";
  for (int64_t i = 0; i < count; ++i) {
    const std::string name = ScatteredName('a', i, count);
    // One declaration names the attribute twice. The second entry is CDATA with default 'd' when i
    // % 10 == 0, and ID #IMPLIED otherwise.
    doc +=
        "<!ATTLIST r " + name + " CDATA #IMPLIED " + name + (i % 10 == 0 ? " CDATA 'd'>" : " ID #IMPLIED>");
  }
  // The empty root r gets the defaults, one attribute for every ten declarations, and WalkOnce
  // reads their values.
  WalkOnce(state, doc + "]><r/>", count);
}

}  // namespace

// Each size is ten times the one before, so from first to last the count grows a hundredfold, and
// per_item should stay level.
BENCHMARK(BM_Feedwarden_SameNameAttributes)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Feedwarden_ScatteredAttributes)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Feedwarden_EntityDeclarations)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Feedwarden_AttlistDeclarations)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
// The whole-document comparisons. There is no bare '<' scan for the Greek document.
BENCHMARK(BM_Feedwarden_Rss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat_Rss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibXml2Reader_Rss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrTags_Rss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Feedwarden_Atom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat_Atom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibXml2Reader_Atom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrTags_Atom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Feedwarden_GreekRss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat_GreekRss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibXml2Reader_GreekRss)->Unit(benchmark::kMillisecond);

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
