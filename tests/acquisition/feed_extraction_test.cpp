#include <gtest/gtest.h>

#include "acquisition/feed_extraction.h"
#include "acquisition/xml/xml_parser.h"

namespace {

fw::Items Extract(const std::string& document, const std::string& feedUrl = "https://news.example/feed/rss.xml") {
  fw::TXmlParser parser;
  parser.OpenString(document);
  std::atomic<int32_t> ids{0};
  fw::Items items;
  fw::ExtractArticles(parser, feedUrl, ids, [&](fw::TItem& item, bool) { items.push_back(item); });
  return items;
}

}  // namespace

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
  EXPECT_EQ(items[1].title, "Caf\xE9 \x92s");
  EXPECT_EQ(items[1].description, "");  // an empty element, never the title before it
  EXPECT_NE(items[0].id, items[1].id);
}

// A feed must not drive the reader's terminal or garble the log: control characters never get past
// extraction (line breaks and tabs inside a field were already one space each).
TEST(FeedExtraction, ControlCharactersNeverLeaveTheDocument) {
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

TEST(FeedExtraction, Rss1ItemsAfterTheChannelAndAnUnfinishedLastItem) {
  const fw::Items items = Extract(R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
  xmlns="http://purl.org/rss/1.0/"><channel><title>C</title><items><rdf:Seq><rdf:li resource="a"/></rdf:Seq></items>
  </channel><item rdf:about="a"><title>One</title><link>http://a/1</link></item>
  <item rdf:about="b"><title>Two</title><link>http://a/2</link>)");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].title, "One");
  EXPECT_EQ(items[1].link, "http://a/2");
}

TEST(FeedExtraction, PicturesComeFromThumbnailsAndEnclosuresWrittenEitherWay) {
  const fw::Items items = Extract(R"(<rss><channel>
  <item><title>a</title><media:thumbnail url="http://img/a.jpg" width="120" height="80"></media:thumbnail></item>
  <item><title>b</title><enclosure url="http://img/b.mp3" type="audio/mpeg"></enclosure></item>
  <item><title>c</title><media:thumbnail url="/pics/c.png"/><enclosure url="d.gif"/></item>
  <item><title>d</title><enclosure url="http://img/e.gif"/><media:group>
    <media:thumbnail url="pics/f.jpg" width="x" height="40"/></media:group></item>
</channel></rss>)", "https://news.example/feeds/rss.xml");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].imageUrl, "http://img/a.jpg");
  EXPECT_EQ(items[0].imageWidth, 120);
  EXPECT_EQ(items[0].imageHeight, 80);
  EXPECT_EQ(items[1].imageUrl, "http://img/b.mp3");
  EXPECT_EQ(items[1].imageWidth, 100);
  EXPECT_EQ(items[1].imageHeight, 50);
  EXPECT_EQ(items[2].imageUrl, "https://news.example/feeds/d.gif");  // the later one wins
  EXPECT_EQ(items[3].imageUrl, "https://news.example/feeds/pics/f.jpg");
  EXPECT_EQ(items[3].imageWidth, 0);  // not stated: the view uses the picture's own size
  EXPECT_EQ(items[3].imageHeight, 40);
}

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

TEST(FeedExtraction, ResolvesRelativeAddresses) {
  EXPECT_EQ(fw::ResolveUrl("http://a.example/b/c.xml", "/x.jpg"), "http://a.example/x.jpg");
  EXPECT_EQ(fw::ResolveUrl("https://a.example/b/c.xml", "x.jpg"), "https://a.example/b/x.jpg");
  EXPECT_EQ(fw::ResolveUrl("https://a.example/b/c.xml", "//cdn.example/x.jpg"), "https://cdn.example/x.jpg");
  EXPECT_EQ(fw::ResolveUrl("not a url", "x.jpg"), "x.jpg");
}
