/*
 * Checks feed extraction by running small RSS 2.0, RSS 1.0 and Atom documents through the XML
 * parser and ExtractArticles, then comparing the articles collected by the callback with what each
 * test expects. The helpers in the anonymous namespaces build on one another: Extract opens a
 * string and gathers items, ExpectArticles compares title, link and description position by
 * position, CheckCases runs a table of named documents against one fixed feed address, and Rss
 * wraps item markup in a minimal channel. Other tests call ResolveUrl directly, or pass a
 * channel-info pointer to read what a document says of itself. The cases cover broken and deeply
 * nested markup, namespaces, pictures, fallbacks between fields, xml:base resolution and the bound
 * on base length.
 */
#include <gtest/gtest.h>

#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_parser.h"

namespace {

// Runs one whole document through a fresh parser and returns every article in the order the
// callback receives them. Each call starts its own id counter at zero, so ids are comparable only
// within one result. The callback's second argument is ignored. The default feed address is what
// relative addresses resolve against when no xml:base applies; CheckCases passes a different one.
fw::Items Extract(const std::string& document,
                  const std::string& feedUrl = "https://news.example/feed/rss.xml") {
  fw::TXmlParser parser;
  parser.OpenString(document);
  std::atomic<int32_t> ids{0};
  fw::Items items;
  // push_back copies each item, so the returned vector does not depend on what ExtractArticles
  // does with its own object after the callback returns.
  fw::ExtractArticles(parser, feedUrl, ids, [&](fw::TItem& item, bool) { items.push_back(item); });
  return items;
}

}  // namespace

// Element names match whatever their case (Title, LINK). The channel's own title, link and
// description never become an item's, and the prefixed dc:title and content:encoded do not replace
// fields the item already has. CDATA comes back verbatim with its entity, while character
// references in plain text are decoded.
TEST(FeedExtraction, Rss2ItemsTakeTheirOwnFieldsAndIgnoreTheChannels) {
  const fw::Items items = Extract(R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/"><channel>
  <title>Channel</title><link>http://news.example/</link><description>About</description>
  <item><Title>First</Title><LINK>http://news.example/1</LINK>
    <description><![CDATA[<p>Body &amp; more</p>]]></description>
    <dc:title>not this</dc:title><content:encoded>nor this</content:encoded></item>
  <!-- a comment between items loses nothing -->
  <item><title>Caf&#233; &#8217;s</title><link>http://news.example/2</link><description/></item>
</channel></rss>)");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].title, "First");
  EXPECT_EQ(items[0].link, "http://news.example/1");
  EXPECT_EQ(items[0].description, "<p>Body &amp; more</p>");
  // The decimal character references come out as UTF-8, so the expected title is written as raw
  // bytes.
  EXPECT_EQ(items[1].title, "Caf\xC3\xA9 \xE2\x80\x99s");
  EXPECT_EQ(items[1].description, "");  // an empty element, never the title before it
  // Both items draw on the same counter within one run, so their ids differ.
  EXPECT_NE(items[0].id, items[1].id);
}

// A feed must not drive the reader's terminal or garble the log: control characters never get past
// extraction (line breaks and tabs inside a field were already one space each).
TEST(FeedExtraction, ControlCharactersNeverLeaveTheDocument) {
  // Escape, bell, delete and backspace bytes are dropped while the visible text after them, such
  // as "[31m" or "]0;owned", is kept. A run of carriage return, line feed, tab and spaces becomes
  // a single space, in addresses as in text: "a\r\n  /b" gives "a /b".
  const fw::Items items = Extract(
      "<rss><channel><item><title>Red \x1b[31malert\x07 now\x7f</title>"
      "<link>http://news.example/a\r\n  /b\t/c\x1b</link>"
      "<description>line one\r\n\tline two\x1b]0;owned\x07</description>"
      "<enclosure url=\"http://news.example/p\x08ic.jpg\"/></item></channel></rss>");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].title, "Red [31malert now");
  EXPECT_EQ(items[0].link, "http://news.example/a /b /c");
  EXPECT_EQ(items[0].description, "line one line two]0;owned");
  EXPECT_EQ(items[0].imageUrl, "http://news.example/pic.jpg");
}

// RSS 1.0 places items after the channel rather than inside it, and the last item here has neither
// an end tag nor a closed document around it; it must still be delivered when input runs out.
TEST(FeedExtraction, Rss1ItemsAfterTheChannelAndAnUnfinishedLastItem) {
  const fw::Items items = Extract(R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
  xmlns="http://purl.org/rss/1.0/"><channel><title>C</title><items><rdf:Seq><rdf:li resource="a"/></rdf:Seq></items>
  </channel><item rdf:about="a"><title>One</title><link>http://a/1</link></item>
  <item rdf:about="b"><title>Two</title><link>http://a/2</link>)");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].title, "One");
  EXPECT_EQ(items[1].link, "http://a/2");
}

// Thumbnail size attributes are read as integers and a non-numeric width becomes 0. An enclosure
// is taken as the picture even with an audio type when it is the item's only source. When an item
// has several picture sources the one written later replaces the earlier, including a thumbnail
// inside media:group. Document-relative addresses resolve against the feed address given here.
TEST(FeedExtraction, PicturesComeFromThumbnailsAndEnclosuresWrittenEitherWay) {
  const fw::Items items = Extract(R"(<rss><channel>
  <item><title>a</title><media:thumbnail url="http://img/a.jpg" width="120" height="80"></media:thumbnail></item>
  <item><title>b</title><enclosure url="http://img/b.mp3" type="audio/mpeg"></enclosure></item>
  <item><title>c</title><media:thumbnail url="/pics/c.png"/><enclosure url="d.gif"/></item>
  <item><title>d</title><enclosure url="http://img/e.gif"/><media:group>
    <media:thumbnail url="pics/f.jpg" width="x" height="40"/></media:group></item>
</channel></rss>)",
                                  "https://news.example/feeds/rss.xml");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].imageUrl, "http://img/a.jpg");
  EXPECT_EQ(items[0].imageWidth, 120);
  EXPECT_EQ(items[0].imageHeight, 80);
  EXPECT_EQ(items[1].imageUrl, "http://img/b.mp3");
  // With no size attributes, an enclosure picture carries 100 by 50, where a thumbnail without
  // them would carry 0 by 0.
  EXPECT_EQ(items[1].imageWidth, 100);
  EXPECT_EQ(items[1].imageHeight, 50);
  EXPECT_EQ(items[2].imageUrl, "https://news.example/feeds/d.gif");  // the later one wins
  EXPECT_EQ(items[3].imageUrl, "https://news.example/feeds/pics/f.jpg");
  EXPECT_EQ(items[3].imageWidth, 0);  // not stated: the view uses the picture's own size
  EXPECT_EQ(items[3].imageHeight, 40);
}

// The alternate link wins over replies, edit and enclosure links in any position, and a link with
// no rel counts as alternate; a self link is used when nothing else exists. An html title has its
// escaped markup decoded once and kept as text. xhtml content becomes its words, with the two
// paragraphs separated by a space, and is chosen over the summary. A source element's title does
// not overwrite the entry's.
TEST(FeedExtraction, AtomEntriesPreferTheAlternateLinkAndFallBackToTheSummary) {
  const fw::Items items = Extract(R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>F</title><link href="http://site/"/>
  <entry><title type="html">Entry &lt;b&gt;one&lt;/b&gt;</title>
    <link rel="replies" href="http://site/1#comments"/><link rel="alternate" href="http://site/1"/>
    <link rel="edit" href="http://site/1/edit"/><link rel="enclosure" href="http://site/1.mp3"/>
    <summary>Short</summary>
    <content type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml"><p>Hello</p><p>world</p></div></content>
    <source><title>Other feed</title></source></entry>
  <entry><title>Two</title><link href="http://site/2"/><summary>Only a summary</summary></entry>
  <entry><title>Three</title><link rel="self" href="http://site/3.atom"/></entry>
</feed>)");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].title, "Entry <b>one</b>");
  EXPECT_EQ(items[0].link, "http://site/1");
  EXPECT_EQ(items[0].description, "Hello world");
  EXPECT_EQ(items[1].link, "http://site/2");
  EXPECT_EQ(items[1].description, "Only a summary");
  EXPECT_EQ(items[2].link, "http://site/3.atom");
}

// A leading slash keeps only the base's scheme and host, a bare name replaces the last path
// segment, and a leading double slash keeps only the scheme. A base that does not parse as a URL
// leaves the reference unchanged.
TEST(FeedExtraction, ResolvesRelativeAddresses) {
  EXPECT_EQ(fw::ResolveUrl("http://a.example/b/c.xml", "/x.jpg"), "http://a.example/x.jpg");
  EXPECT_EQ(fw::ResolveUrl("https://a.example/b/c.xml", "x.jpg"), "https://a.example/b/x.jpg");
  EXPECT_EQ(fw::ResolveUrl("https://a.example/b/c.xml", "//cdn.example/x.jpg"), "https://cdn.example/x.jpg");
  EXPECT_EQ(fw::ResolveUrl("not a url", "x.jpg"), "x.jpg");
}

namespace {

// What a test expects of one article.
struct TArticleText {
  // Compared exactly after extraction; an empty string means the extracted field must be empty.
  std::string title;
  std::string link;
  std::string description;
};

// Fails at once if the counts differ, then compares the three fields at each position. ASSERT_EQ
// inside a void helper returns only from this helper, so CheckCases still runs its next case.
// SCOPED_TRACE labels each failure with the article index.
void ExpectArticles(const fw::Items& items, const std::vector<TArticleText>& expected) {
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("article " + std::to_string(i));
    EXPECT_EQ(items[i].title, expected[i].title);
    EXPECT_EQ(items[i].link, expected[i].link);
    EXPECT_EQ(items[i].description, expected[i].description);
  }
}

// One named document and the articles it must yield, in order; an empty expected list requires
// that nothing be extracted.
struct TDocumentCase {
  const char* name;
  std::string document;
  std::vector<TArticleText> expected;
};

void CheckCases(const std::vector<TDocumentCase>& cases) {
  for (const TDocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectArticles(Extract(c.document, "http://news.example/feed.xml"), c.expected);
  }
}

// The channel has its own title C before the items, so each case also checks that the channel
// title never leaks into an item.
std::string Rss(const std::string& items) {
  return "<rss version=\"2.0\"><channel><title>C</title>" + items + "</channel></rss>";
}

}  // namespace

// An item ends at its own end tag whatever unclosed or stray tags its text holds, and a field at its own.
TEST(FeedExtraction, BrokenMarkupInsideAnItemStaysInsideIt) {
  // Inline tags, whether closed, unclosed or stray end tags, leave only their text, and a tag
  // boundary acts as a word break: "Hello <b>big</b>world" gives "Hello big world". An item's or
  // field's end tag closes whatever is still open inside it, a new item start ends one never
  // closed, an img contributes no text, and a summary nested inside summary does not end the outer
  // one early.
  CheckCases({
      {"well-formed inline markup keeps the words apart",
       Rss("<item><title>One</title><description>Hello <b>big</b>world</description><link>http://a/1</link>"
           "</item>"),
       {{"One", "http://a/1", "Hello big world"}}},
      {"a raw <br> in the description",
       Rss("<item><title>One</title><description>line<br>next</description><link>http://a/1</link></item>"
           "<item><title>Two</title><link>http://a/2</link></item>"),
       {{"One", "http://a/1", "line next"}, {"Two", "http://a/2", ""}}},
      {"a stray </p> before the link",
       Rss("<item><title>One</title><description>text</p>more</description><link>http://a/1</link></item>"
           "<item></p><title>Two</title><link>http://a/2</link></item>"),
       {{"One", "http://a/1", "text more"}, {"Two", "http://a/2", ""}}},
      {"unclosed <b> and <i> in title and description",
       Rss("<item><title>Big <b>news</title><description><i>slanted <p>para</description>"
           "<link>http://a/1</link></item><item><title>Two</title><link>http://a/2</link></item>"),
       {{"Big news", "http://a/1", "slanted para"}, {"Two", "http://a/2", ""}}},
      {"an item never closed ends where the next begins",
       Rss("<item><title>One</title><link>http://a/1</link><description>cut <b>off"
           "<item><title>Two</title><link>http://a/2</link></item>"),
       {{"One", "http://a/1", "cut off"}, {"Two", "http://a/2", ""}}},
      {"an end tag closes what was opened inside it",
       Rss("<item><title>One</title><link>http://a/1</link><description>a<span>b</item>"
           "<item><title>Two</title><link>http://a/2</link></item>"),
       {{"One", "http://a/1", "a b"}, {"Two", "http://a/2", ""}}},
      {"unclosed tags in an Atom entry's content",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>One</title><link href=\"http://a/1\"/>"
       "<content type=\"xhtml\"><div><img src=\"x.png\"><p>para</div></content></entry>"
       "<entry><title>Two</title><link href=\"http://a/2\"/></entry></feed>",
       {{"One", "http://a/1", "para"}, {"Two", "http://a/2", ""}}},
      {"an element of the field's own name inside it",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>One</title>"
       "<summary type=\"xhtml\"><details><summary>more</summary>hidden</details></summary>"
       "<link href=\"http://a/1\"/></entry></feed>",
       {{"One", "http://a/1", "more hidden"}}},
  });
}

// Thousands of unclosed tags, before the items and inside them, neither hide an item nor end one early.
TEST(FeedExtraction, ADepthOfUnclosedTagsHidesNoItem) {
  // 5000 unclosed x elements are opened in the channel before the first item and again inside the
  // first description. The item must still be found, its link after the description must still
  // count, and the second item must not be swallowed as a child of the first.
  std::string tags;
  for (int i = 0; i < 5000; ++i) tags += "<x>";
  // The unclosed tags of the channel are still open when the items begin.
  const fw::Items items = Extract(Rss(tags + "<item><title>One</title><description>a" + tags +
                                      "b</description>"
                                      "<link>http://a/1</link></item><item><title>Two</title></item>"));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].link, "http://a/1");
  EXPECT_EQ(items[0].description, "a b");
  EXPECT_EQ(items[1].title, "Two");
}

// RSS 1.0 and Atom read by their namespaces, whatever prefixes a document gives them.
TEST(FeedExtraction, PrefixedElementsAreReadByTheirNamespace) {
  // Elements are identified by namespace URI, not prefix: RSS 1.0 under any prefix or as the
  // default namespace, and Atom under any prefix, including one declared on the entry itself whose
  // URI is written with a trailing slash. Items under a foreign or undeclared prefix are ignored,
  // an atom:link inside an RSS 2.0 item does not replace the item's link, and a prefix redeclared
  // inside an element reverts at that element's end.
  CheckCases({
      {"RSS 1.0 with a prefix",
       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
       "xmlns:rss=\"http://purl.org/rss/1.0/\">"
       "<rss:channel><rss:title>C</rss:title></rss:channel><rss:item "
       "rdf:about=\"a\"><rss:title>One</rss:title>"
       "<rss:link>http://a/1</rss:link><rss:description>Text</rss:description></rss:item></rdf:RDF>",
       {{"One", "http://a/1", "Text"}}},
      {"RSS 1.0 by default namespace, and a foreign title beside",
       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
       "xmlns=\"http://purl.org/rss/1.0/\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><item><title>One</title><dc:title>Not</dc:title>"
       "<link>http://a/1</link></item></rdf:RDF>",
       {{"One", "http://a/1", ""}}},
      {"Atom with a prefix",
       "<atom:feed xmlns:atom=\"http://www.w3.org/2005/Atom\"><atom:title>F</atom:title><atom:entry>"
       "<atom:title>One</atom:title><atom:link rel=\"alternate\" href=\"http://a/1\"/>"
       "<atom:summary>Short</atom:summary></atom:entry></atom:feed>",
       {{"One", "http://a/1", "Short"}}},
      {"Atom whose prefix is declared on the entry",
       "<feed><a:entry xmlns:a=\"http://www.w3.org/2005/Atom/\"><a:title>One</a:title>"
       "<a:content>Body</a:content><a:link href=\"http://a/1\"/></a:entry></feed>",
       {{"One", "http://a/1", "Body"}}},
      {"Atom entries inside an RSS 2.0 document that declares the namespace",
       "<rss xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel><atom:link rel=\"self\" "
       "href=\"http://a/feed\"/>"
       "<item><title>One</title><link>http://a/1</link><atom:link href=\"http://a/other\"/></item>"
       "</channel></rss>",
       {{"One", "http://a/1", ""}}},
      {"a prefix of another namespace or none at all",
       "<rss xmlns:x=\"http://example.com/other\"><channel><x:item><x:title>No</x:title></x:item>"
       "<atom:entry><atom:title>No</atom:title></atom:entry></channel></rss>",
       {}},
      {"a prefix redeclared inside goes back to the outer namespace after",
       "<feed xmlns:a=\"http://www.w3.org/2005/Atom\"><x xmlns:a=\"http://example.com/other\"><a:entry>"
       "<a:title>No</a:title></a:entry></x><a:entry><a:title>Yes</a:title></a:entry></feed>",
       {{"Yes", "", ""}}},
  });
}

// Attribute names match without regard to case. A link without href is skipped rather than
// clearing an earlier one, a related link serves when no alternate has an address, and a link may
// carry its address as element text. Content with src is out of line and leaves the summary as
// description; content with text replaces the summary whichever comes first.
TEST(FeedExtraction, AtomLinksAndContent) {
  CheckCases({
      {"href in upper case",
       "<feed><entry><title>One</title><link REL=\"alternate\" HREF=\"http://a/1\"/></entry></feed>",
       {{"One", "http://a/1", ""}}},
      {"a link without href changes nothing",
       "<feed><entry><title>One</title><link rel=\"alternate\" href=\"http://a/1\"/><link rel=\"alternate\"/>"
       "<link/></entry><entry><title>Two</title><link rel=\"alternate\"/><link rel=\"related\" "
       "href=\"http://a/r\"/>"
       "</entry></feed>",
       {{"One", "http://a/1", ""}, {"Two", "http://a/r", ""}}},
      {"a link whose address is its text",
       "<feed><entry><title>One</title><link rel=\"enclosure\">http://a/e</link>"
       "<link rel=\"alternate\">http://a/1</link></entry></feed>",
       {{"One", "http://a/1", ""}}},
      {"content out of line leaves the summary; content with text wins over it",
       "<feed><entry><title>One</title><content src=\"http://a/1.html\" type=\"text/html\"/>"
       "<summary>Short</summary></entry><entry><title>Two</title><content src=\"http://a/2.html\"></content>"
       "<summary>Also short</summary></entry><entry><title>Three</title><summary>Short</summary>"
       "<content>Long</content></entry></feed>",
       {{"One", "", "Short"}, {"Two", "", "Also short"}, {"Three", "", "Long"}}},
  });
}

// content:encoded fills a description that is missing or empty but never replaces one with text,
// whatever the order, and is recognised by namespace even when declared on the item under another
// prefix. A guid becomes the link only when the item has none and the guid is an http or https
// address not marked isPermaLink false; a tag: URI is not used.
TEST(FeedExtraction, WhatAnItemLeavesOutComesFromItsOtherElements) {
  CheckCases({
      {"content:encoded stands in for a missing or empty description",
       "<rss xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel>"
       "<item><title>One</title><content:encoded><![CDATA[<p>Full</p>]]></content:encoded></item>"
       "<item><title>Two</title><description/><content:encoded>Full two</content:encoded></item>"
       "<item><title>Three</title><content:encoded>Not "
       "this</content:encoded><description>Own</description></item>"
       "</channel></rss>",
       {{"One", "", "<p>Full</p>"}, {"Two", "", "Full two"}, {"Three", "", "Own"}}},
      {"content:encoded under another prefix",
       "<rss><channel><item xmlns:c=\"http://purl.org/rss/1.0/modules/content/\"><title>One</title>"
       "<c:encoded>Full</c:encoded></item></channel></rss>",
       {{"One", "", "Full"}}},
      {"a permalink guid stands in for a missing link",
       Rss("<item><title>One</title><guid>http://a/1</guid></item>"
           "<item><title>Two</title><guid isPermaLink=\"true\">https://a/2</guid></item>"
           "<item><title>Three</title><guid isPermaLink=\"false\">http://a/3</guid></item>"
           "<item><title>Four</title><guid>tag:a,2026:4</guid></item>"
           "<item><title>Five</title><link>http://a/5</link><guid>http://a/five</guid></item>"),
       {{"One", "http://a/1", ""},
        {"Two", "https://a/2", ""},
        {"Three", "", ""},
        {"Four", "", ""},
        {"Five", "http://a/5", ""}}},
  });
}

// The guid is trimmed and kept whether or not it is a permalink, and stays empty when absent. In
// Atom the entry's id fills the same field, and the id inside its source element does not replace
// it.
TEST(FeedExtraction, GuidsAndIdsAreKept) {
  const fw::Items rss =
      Extract(Rss("<item><title>A</title><guid isPermaLink=\"false\"> ep-1 </guid></item>"
                  "<item><title>B</title></item>"));
  ASSERT_EQ(rss.size(), 2u);
  EXPECT_EQ(rss[0].guid, "ep-1");
  EXPECT_EQ(rss[1].guid, "");
  const fw::Items atom =
      Extract("<feed><entry><id>urn:uuid:1</id><source><id>urn:other</id></source></entry></feed>");
  ASSERT_EQ(atom.size(), 1u);
  EXPECT_EQ(atom[0].guid, "urn:uuid:1");
}

// An item without a picture takes the first media:content that is one, directly or else in a media:group.
TEST(FeedExtraction, MediaContentGivesThePictureAnItemLacks) {
  // Each case is the markup of one item. The width and height are 0 when the chosen source states
  // none, except for a picture-type enclosure, which gets 100 by 50. media:content counts when its
  // medium is image, its type is an image type or its address ends in a picture extension; video,
  // one without such a mark, and one without url are passed over, and it only fills a picture the
  // item lacks after all its other elements.
  const struct {
    const char* name;
    std::string elements;  // of one item
    std::string imageUrl;
    int32_t width;
    int32_t height;
  } cases[] = {
      {"a picture medium without extension",
       R"(<media:content url="http://img/photo/1" medium="image" width="640" height="480"/>)",
       "http://img/photo/1", 640, 480},
      {"a picture type", R"(<media:content url="http://img/2?size=l" type="image/jpeg"/>)",
       "http://img/2?size=l", 0, 0},
      {"a picture address", R"(<media:content url="/pics/3.webp"></media:content>)",
       "http://news.example/pics/3.webp", 0, 0},
      {"a video is passed over for the picture after it",
       R"(<media:content url="http://v/1.mp4" medium="video"/><media:content url="http://img/4.png"/>)",
       "http://img/4.png", 0, 0},
      {"the first picture wins",
       R"(<media:content url="http://img/5.jpg"/><media:content url="http://img/6.jpg"/>)",
       "http://img/5.jpg", 0, 0},
      {"inside a media:group",
       R"(<media:group><media:content url="http://v/2.mp4" type="video/mp4"/><media:content url="http://img/7.gif"
         width="10"/></media:group>)",
       "http://img/7.gif", 10, 0},
      {"one directly in the item wins over a group's",
       R"(<media:group><media:content url="http://img/8.jpg"/></media:group><media:content url="http://img/9.jpg"/>)",
       "http://img/9.jpg", 0, 0},
      {"a thumbnail is a picture already",
       R"(<media:content url="http://img/10.jpg"/><media:thumbnail url="http://img/11.jpg"/>)",
       "http://img/11.jpg", 0, 0},
      {"an enclosure of another type is no picture",
       R"(<enclosure url="http://a/ep.mp3" type="audio/mpeg"/><media:content url="http://img/12.jpg"/>)",
       "http://img/12.jpg", 0, 0},
      {"an enclosure of a picture type is", R"(<enclosure url="http://img/13" type="image/png"/>
         <media:content url="http://img/14.jpg"/>)",
       "http://img/13", 100, 50},
      {"another prefix for the namespace",
       R"(<m:content xmlns:m="http://search.yahoo.com/mrss/" url="http://img/15.jpg" medium="image"/>)",
       "http://img/15.jpg", 0, 0},
      {"none that is a picture", R"(<media:content url="http://v/3.mp4"/><media:content medium="image"/>)",
       "", 0, 0},
  };
  // Each case's markup goes into one item under the declared media namespace, with the feed
  // address that /pics/3.webp resolves against.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fw::Items items =
        Extract("<rss xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><item><title>t</title>" +
                    c.elements + "</item></channel></rss>",
                "http://news.example/feed.xml");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].imageUrl, c.imageUrl);
    EXPECT_EQ(items[0].imageWidth, c.width);
    EXPECT_EQ(items[0].imageHeight, c.height);
  }
}

// Relative addresses resolve against the xml:base in scope, itself resolved against the one outside it, and
// at the outermost against the feed's own address.
TEST(FeedExtraction, RelativeAddressesResolveAgainstTheBaseInScope) {
  CheckCases({
      {"against the feed's address",
       Rss("<item><title>1</title><link>/2026/one.html</link></item>"
           "<item><title>2</title><link>two.html?x=1#top</link></item>"
           "<item><title>3</title><link>#three</link></item>"
           "<item><title>4</title><link>mailto:editor@news.example</link></item>"
           "<item><title>5</title><link>HTTPS://Other.example/5</link></item>"),
       {{"1", "http://news.example/2026/one.html", ""},
        {"2", "http://news.example/two.html?x=1#top", ""},
        {"3", "http://news.example/feed.xml#three", ""},
        {"4", "mailto:editor@news.example", ""},
        {"5", "HTTPS://Other.example/5", ""}}},
      {"against nested xml:base",
       "<rss><channel "
       "xml:base=\"http://other.example/news/\"><item><title>1</title><link>a.html</link></item>"
       "<item xml:base=\"2026/\"><title>2</title><link>b.html</link></item>"
       "<item><title>3</title><link xml:base=\"/top/\">c.html</link></item></channel>"
       "<item><title>4</title><link>d.html</link></item></rss>",
       {{"1", "http://other.example/news/a.html", ""},
        {"2", "http://other.example/news/2026/b.html", ""},
        {"3", "http://other.example/top/c.html", ""},
        {"4", "http://news.example/d.html", ""}}},
      {"a relative xml:base resolves against the feed",
       "<feed xml:base=\"/blog/\"><entry><title>1</title><link href=\"posts/1\"/></entry>"
       "<entry xml:base=\"https://cdn.example/x/\"><title>2</title><link href=\"../2\"/></entry>"
       "<entry><title>3</title><link xml:base=\"/other/\" href=\"3\"/></entry></feed>",
       {{"1", "http://news.example/blog/posts/1", ""},
        {"2", "https://cdn.example/2", ""},
        {"3", "http://news.example/other/3", ""}}},
  });
  const fw::Items pictures = Extract(
      "<rss><channel xml:base=\"http://img.example/p/\"><item><title>1</title>"
      "<enclosure url=\"a.jpg\"/></item><item><title>2</title><enclosure xml:base=\"/q/\" url=\"b.jpg\"/>"
      "</item></channel></rss>",
      "http://news.example/feed.xml");
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].imageUrl, "http://img.example/p/a.jpg");
  EXPECT_EQ(pictures[1].imageUrl, "http://img.example/q/b.jpg");
}

// An empty reference gives the base without its fragment, and a fragment-only reference replaces
// the base's fragment. With an unparsable base, the reference is returned as given.
TEST(FeedExtraction, AnEmptyOrFragmentReferenceIsTheBaseItself) {
  EXPECT_EQ(fw::ResolveUrl("http://a.example/b/c.xml#old", ""), "http://a.example/b/c.xml");
  EXPECT_EQ(fw::ResolveUrl("http://a.example/b/c.xml#old", "#new"), "http://a.example/b/c.xml#new");
  EXPECT_EQ(fw::ResolveUrl("not a url", "#new"), "#new");
}

// What a document says of itself comes from the channel's (or Atom feed's) own children, never from an
// item's, whatever the format and prefixes.
TEST(FeedExtraction, ChannelInformation) {
  // Title whitespace is collapsed and trimmed, and the first non-empty value of each field counts,
  // so an empty link element is passed over. An RSS image, an Atom source and items never
  // contribute, but channel fields written after them still do. The self link comes from an
  // Atom-namespace link with rel self, the site link from an alternate or rel-less link, both
  // resolved against xml:base or the feed address.
  const struct {
    const char* name;
    std::string document;
    fw::TChannelInfo expected;
  } cases[] = {
      {"RSS 2.0 with an atom:link to itself",
       R"(<rss xmlns:atom="http://www.w3.org/2005/Atom"><channel><title> Daily
         News </title><link>https://news.example/</link>
         <atom:link href="https://news.example/rss.xml" rel="self" type="application/rss+xml"/>
         <image><title>Logo</title><link>https://img.example/</link></image>
         <item><title>One</title><link>https://news.example/1</link>
           <atom:link rel="self" href="https://x/"/></item>
         </channel></rss>)",
       {"Daily News", "https://news.example/", "https://news.example/rss.xml"}},
      {"RSS 1.0",
       R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/">
         <channel rdf:about="http://rdf.example/"><title>RDF Site</title><link>http://rdf.example/</link>
         </channel>
         <item rdf:about="a"><title>One</title><link>http://rdf.example/1</link></item></rdf:RDF>)",
       {"RDF Site", "http://rdf.example/", ""}},
      {"RSS 1.0 with a prefix",
       R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
         xmlns:r="http://purl.org/rss/1.0/"><r:channel><r:title>P</r:title><r:link>http://p.example/</r:link>
         </r:channel></rdf:RDF>)",
       {"P", "http://p.example/", ""}},
      {"Atom, resolved against its xml:base",
       R"(<feed xmlns="http://www.w3.org/2005/Atom" xml:base="https://atom.example/blog/">
         <title>Atom Blog</title>
         <link rel="self" href="feed.atom"/><link rel="alternate" type="text/html" href="./"/>
         <link rel="alternate" href="/other"/><entry><title>E</title><link href="e1"/></entry></feed>)",
       {"Atom Blog", "https://atom.example/blog/", "https://atom.example/blog/feed.atom"}},
      {"Atom with a prefix, a link without rel and an address as text",
       R"(<a:feed xmlns:a="http://www.w3.org/2005/Atom"><a:link HREF="https://a.example/"/>
         <a:title>Prefixed</a:title>
         <a:link rel="self"> https://a.example/feed </a:link></a:feed>)",
       {"Prefixed", "https://a.example/", "https://a.example/feed"}},
      {"an entry's source and the items' fields never count; the channel's after them do",
       R"(<feed><entry><title>E</title><source><title>Other</title><link rel="self" href="http://other/feed"/>
         </source></entry><title>Late</title></feed>)",
       {"Late", "", ""}},
      {"a relative channel link resolves against the feed",
       "<rss><channel><title>T</title><link>/home</link></channel></rss>",
       {"T", "http://news.example/home", ""}},
      {"the first of each counts",
       R"(<rss xmlns:atom="http://www.w3.org/2005/Atom"><channel><link/><link>http://first/</link>
         <link>http://second/</link><title>A</title><title>B</title>
         <atom:link rel="self" href="http://self1/"/>
         <atom:link rel="self" href="http://self2/"/></channel></rss>)",
       {"A", "http://first/", "http://self1/"}},
      {"a link of another namespace, or of an undeclared prefix",
       R"(<rss xmlns:x="http://example.com/other"><channel><x:link rel="self" href="http://no/"/>
         <atom:link rel="self" href="http://no/"/></channel></rss>)",
       {"", "", ""}},
      {"control characters",
       "<rss><channel><title>Red \x1b[31m\x07"
       "Alert</title></channel></rss>",
       {"Red [31mAlert", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::TXmlParser parser;
    parser.OpenString(c.document);
    std::atomic<int32_t> ids{0};
    fw::TChannelInfo channel;
    // The fifth argument makes ExtractArticles also fill the channel information; this callback
    // discards the items.
    fw::ExtractArticles(
        parser, "http://news.example/feed.xml", ids, [](fw::TItem&, bool) {}, &channel);
    EXPECT_EQ(channel.title, c.expected.title);
    EXPECT_EQ(channel.siteUrl, c.expected.siteUrl);
    EXPECT_EQ(channel.selfUrl, c.expected.selfUrl);
  }
}

// A channel title left unclosed ends where the first item begins, and the item is read whole.
TEST(FeedExtraction, AnUnclosedChannelFieldEndsAtTheFirstItem) {
  // The channel title has no end tag, so the item start must both end it at "Cut" and be read as
  // the first item, without the item's title being appended to the channel's.
  fw::TXmlParser parser;
  parser.OpenString(
      "<rss><channel><title>Cut<item><title>One</title><link>http://a/1</link></item></channel></rss>");
  std::atomic<int32_t> ids{0};
  fw::TChannelInfo channel;
  fw::Items items;
  const auto keep = [&](fw::TItem& item, bool) { items.push_back(item); };
  fw::ExtractArticles(parser, "http://a/feed", ids, keep, &channel);
  EXPECT_EQ(channel.title, "Cut");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].title, "One");
  EXPECT_EQ(items[0].link, "http://a/1");
}

// An element left open inside an article (an enclosure written without "/>") hides none of the fields after
// it; the fields of a structure with its own (an Atom source, an RSS image or textInput) stay its own.
TEST(FeedExtraction, FieldsCountWhereverTheyStandInTheArticle) {
  CheckCases({
      {"an enclosure left open before the link and description",
       Rss("<item><title>One</title><enclosure url=\"http://a/1.mp3\" type=\"audio/mpeg\">"
           "<link>http://a/1</link><description>Said</description><guid>g1</guid></item>"
           "<item><title>Two</title><link>http://a/2</link></item>"),
       {{"One", "http://a/1", "Said"}, {"Two", "http://a/2", ""}}},
      {"fields inside an unknown wrapper and an unclosed media:content",
       "<rss xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><item><wrap><title>One</title></wrap>"
       "<media:content url=\"http://a/v.mp4\"><link>http://a/1</link><description>D</description>"
       "</item></channel></rss>",
       {{"One", "http://a/1", "D"}}},
      {"an Atom author left open",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><author><name>Ann</name>"
       "<title>One</title><link href=\"http://a/1\"/><content>C</content></entry></feed>",
       {{"One", "http://a/1", "C"}}},
      {"an Atom source keeps its own title, link and id",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>One</title><link href=\"http://a/1\"/>"
       "<source><title>Other feed</title><link href=\"http://other/\"/><id>src</id>"
       "<author><name>B</name></author></source><summary>S</summary></entry></feed>",
       {{"One", "http://a/1", "S"}}},
      {"an RSS image and textInput inside an item keep theirs",
       Rss("<item><title>One</title><link>http://a/1</link><image><url>http://a/i.png</url>"
           "<title>Logo</title><link>http://a/</link><description>Logo text</description></image>"
           "<textInput><title>Search</title><description>Find</description><link>http://a/s</link>"
           "</textInput><description>Body</description></item>"),
       {{"One", "http://a/1", "Body"}}},
      {"an RSS source is text: left open, it hides nothing",
       Rss("<item><source url=\"http://s/feed\">Elsewhere<title>One</title><link>http://a/1</link></item>"),
       {{"One", "http://a/1", ""}}},
      {"a nested item still ends the one before",
       Rss("<item><title>One</title><div><item><title>Two</title><link>http://a/2</link></item></div>"
           "<link>http://a/x</link></item>"),
       {{"One", "", ""}, {"Two", "http://a/2", ""}}},
  });
}

// Each level of nested relative xml:base resolves against the one outside it; a resolved base longer than
// the bound is not used, and the last one within it stays in scope. Without the bound every level would hold
// the whole chain above it (a few hundred levels: gigabytes).
TEST(FeedExtraction, NestedRelativeBasesStayWithinTheirBound) {
  const std::string segment(1000, 'd');
  std::string opens, closes;
  for (int i = 0; i < 300; ++i) {
    opens += "<div xml:base=\"" + segment + "/\">";
    closes += "</div>";
  }
  const fw::Items items = Extract(Rss(opens +
                                      "<item><title>Deep</title><link>a.html</link>"
                                      "<enclosure url=\"p.jpg\"/></item>" +
                                      closes + "<item><title>Out</title><link>b.html</link></item>"),
                                  "http://news.example/feed.xml");
  ASSERT_EQ(items.size(), 2u);
  // Eight levels fit in 8192 characters, the ninth does not.
  std::string kept = "http://news.example/";
  for (int i = 0; i < 8; ++i) kept += segment + "/";
  EXPECT_EQ(items[0].link, kept + "a.html");
  EXPECT_EQ(items[0].imageUrl, kept + "p.jpg");
  // The second item stands after all 300 divs close, so it resolves against the feed address
  // alone.
  EXPECT_EQ(items[1].link, "http://news.example/b.html");
}
