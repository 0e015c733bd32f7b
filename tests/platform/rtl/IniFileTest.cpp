/*
 * Tests TMemIniFile, which keeps an INI file in memory until UpdateFile writes it. It covers the
 * exact written text, case-insensitive section and key lookups, defaults for missing values,
 * section erasing, and parsing of comments, a byte order mark and malformed lines.
 */
#include "platform/rtl/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/Stream.h"

using namespace plat;

TEST(IniFile, RoundTripKeepsOrderAndEqualsSigns) {
  // The process id in the directory name keeps parallel test runs apart.
  auto dir = std::filesystem::temp_directory_path() / ("dvx-ini-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / "settings.ini";
  {
    TMemIniFile ini(path);
    ini.WriteString(u"Server", u"Query", u"a=b=c");
    ini.WriteString(u"Server", u"Host", u"example");
    ini.WriteInteger(u"Window", u"Left", -12);
    ini.WriteBool(u"Window", u"Max", true);
    ini.WriteString(u"Server", u"host", u"changed");  // same key, other case
    ini.UpdateFile();
  }
  TBytes bytes = ReadFileBytes(path);
  // Keys keep their first-written order and spelling, values keep later = signs, true is written
  // as 1, and each section ends with a blank line.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "[Server]\nQuery=a=b=c\nHost=changed\n\n[Window]\nLeft=-12\nMax=1\n\n");

  TMemIniFile ini(path);
  EXPECT_EQ(ini.ReadString(u"SERVER", u"query", u""), u"a=b=c");
  EXPECT_EQ(ini.ReadInteger(u"window", u"LEFT", 0), -12);
  EXPECT_TRUE(ini.ReadBool(u"Window", u"Max", false));
  EXPECT_EQ(ini.ReadString(u"Nope", u"x", u"def"), u"def");
  EXPECT_EQ(ini.ReadSections(), (std::vector<UString>{u"Server", u"Window"}));
  ini.EraseSection(u"server");
  EXPECT_FALSE(ini.SectionExists(u"Server"));
  std::filesystem::remove_all(dir);
}

TEST(IniFile, ParsesCommentsBomAndBadLines) {
  TMemIniFile ini("/nonexistent/dir/x.ini");  // a missing file is an empty INI file
  // A line before any section is dropped, a line without = is skipped, keys and values are
  // trimmed, and section names are trimmed too, so [ a ] merges with [A] into one section.
  ini.SetText("\xEF\xBB\xBF; comment\n orphan=1\n[A]\r\nk = v \r\nnoequals\n[ a ]\nk2=\n");
  EXPECT_EQ(ini.ReadString(u"a", u"K", u""), u"v");
  EXPECT_EQ(ini.ReadString(u"A", u"k2", u"x"), u"");
  EXPECT_EQ(ini.ReadSections().size(), 1u);
  EXPECT_FALSE(ini.ValueExists(u"A", u"orphan"));
  EXPECT_EQ(ini.ReadInteger(u"A", u"k", 5), 5);  // not a number
}
