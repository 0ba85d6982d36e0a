// Opening documents from files and memory, restarting, and the end of the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/xml/xml_parser.h"
#include "helpers/temp_dir.h"
#include "xml_dump.h"

using Lines = std::vector<std::string>;

TEST(XmlOpen, AFileThatCannotBeOpenedIsAnEmptyDocument) {
  fwtest::TTempDir dir;
  // The four paths are a missing file, a directory, a file under a missing directory and an empty
  // path, and none of them can be read as a document.
  const std::string cases[] = {dir.File("missing.xml"), dir.Path(), dir.File("missing/inner.xml"), ""};
  for (const std::string& path : cases) {
    fw::TXmlParser parser;
    // A document is loaded first so the checks below show that a failed OpenFile drops it and its
    // path instead of leaving it readable.
    parser.OpenString("<left-over/>", "old.xml");
    EXPECT_FALSE(parser.OpenFile(path)) << path;
    EXPECT_EQ(parser.SourcePath(), "") << path;
    // Restart after a failed open still yields no parts, and the part kind stays None.
    parser.Restart();
    EXPECT_FALSE(parser.Next()) << path;
    EXPECT_EQ(parser.PartKind(), fw::TPartKind::None);
  }
}

TEST(XmlOpen, AFileIsReadWhole) {
  fwtest::TTempDir dir;
  const std::string path = dir.Write("feed.xml", "<rss><title>A</title></rss>");
  fw::TXmlParser parser;
  ASSERT_TRUE(parser.OpenFile(path));
  EXPECT_EQ(parser.SourcePath(), path);
  parser.Restart();
  Lines parts;
  while (parser.Next()) parts.push_back(fwtest::DumpPart(parser));
  // The five parts are the rss start, the title start, the text A, the title end and the rss end.
  EXPECT_EQ(parts.size(), 5u);
  // Restart scans the same document again.
  parser.Restart();
  ASSERT_TRUE(parser.Next());
  EXPECT_EQ(fwtest::DumpPart(parser), "Start Tag|rss||");
}

TEST(XmlOpen, AZeroByteEndsTheDocument) {
  // The length constructor keeps the zero byte inside the 9 bytes, and scanning stops there, so
  // <b/> is never reported.
  EXPECT_EQ(fwtest::DumpDocument(std::string("<a>x\0<b/>", 9)), (Lines{"Start Tag|a||", "Text|a|x|"}));
  EXPECT_TRUE(fwtest::DumpDocument(std::string("\0<a/>", 5)).empty());
  EXPECT_TRUE(fwtest::DumpDocument("").empty());
}

TEST(XmlOpen, ResetForgetsTheDocumentAndItsDeclarations) {
  fw::TXmlParser parser;
  parser.OpenString("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE r [<!ENTITY e \"E\">]><r/>");
  // Collapsing is turned off here so that Reset can be seen to turn it back on.
  parser.SetCollapseWhitespace(false);
  parser.Restart();
  // The whole document is walked so that the prolog and DOCTYPE are read before their results are
  // checked.
  while (parser.Next()) {
  }
  EXPECT_EQ(parser.Encoding(), "ISO-8859-1");
  EXPECT_EQ(parser.GeneralEntities().Count(), 1);
  parser.Reset();
  EXPECT_TRUE(parser.CollapseWhitespace());
  EXPECT_EQ(parser.Encoding(), "");
  EXPECT_EQ(parser.RootName(), "");
  EXPECT_EQ(parser.GeneralEntities().Count(), 0);
  EXPECT_TRUE(parser.Document().empty());
  EXPECT_FALSE(parser.Next());
}
