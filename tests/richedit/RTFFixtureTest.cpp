// Our RTF checked against LibreOffice: the writer's output is committed with
// LibreOffice's text and HTML exports of it, and LibreOffice's own RTF of a
// flat ODT source is committed with its text export (make_rtf_fixtures.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/RTFSample.h"

using namespace richedit;

namespace {

// DVX_TEST_DATA_DIR is given at build time; the fixtures are read from its richedit folder.
const std::string kRichEditData = std::string(DVX_TEST_DATA_DIR) + "/richedit/";

std::string ReadDataText(const std::string& name) {
  plat::TBytes b = plat::ReadFileBytes(kRichEditData + name);
  // The bytes are copied unchanged, so a BOM or UTF-8 sequences stay as they are in the file.
  return std::string(b.begin(), b.end());
}

plat::TBytes WriterSampleBytes() {
  TDvxRichEditorBase ed;
  test::BuildWriterSample(ed);
  // SaveToStream writes what the editor's engine holds, so ContentAsRTF runs first to fill it. Its
  // returned text is not used here.
  ed.ContentAsRTF();
  plat::TMemoryStream m;
  ed.RTFEngine().SaveToStream(&m);
  return m.Bytes();
}

}  // namespace

TEST(RTFWriterFixture, WriterOutputMatchesTheCommittedFixture) {
  plat::TBytes ours = WriterSampleBytes();
  // Setting DVX_WRITE_RTF_FIXTURE to a path writes the current output there and skips the
  // comparison; this is how the committed fixture is made again.
  if (const char* out = std::getenv("DVX_WRITE_RTF_FIXTURE")) {
    plat::WriteFileAtomically(out, ours);
    return;
  }
  // The comparison is byte for byte, so any change to the writer's output fails until the fixture
  // is written again.
  EXPECT_EQ(ours, plat::ReadFileBytes(kRichEditData + "writer_sample.rtf"));
}

namespace {

// Whitespace runs collapsed to one space (LibreOffice wraps its HTML).
std::string Collapse(const std::string& s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    // A whitespace run is only noted here and written as one space before the next visible
    // character. Leading and trailing runs therefore vanish: "  a \n b  " becomes "a b".
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// The lines of a LibreOffice text export without its BOM and list labels
// (our plain text drops list markers).
std::vector<std::string> LibreOfficeLines(const std::string& text) {
  // The three-byte BOM is removed only when the text starts with it.
  std::string t = text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
  std::vector<std::string> lines;
  std::string line;
  // The pattern removes a leading label, either the fixed byte sequence or digits followed by a
  // dot, together with the spaces around it.
  static const std::regex kLabel(R"(^\s*(\xE2\x80\xA2|\d+\.)\s+)");
  auto push = [&] {
    line = std::regex_replace(line, kLabel, "");
    lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < t.size(); ++i) {
    // Skipping CR lets CRLF and a bare LF end lines the same way.
    if (t[i] == '\r') continue;
    if (t[i] == '\n') push();
    else line += t[i];
  }
  // A last line without a line end is kept. A trailing line end adds no empty line, while empty
  // lines inside the text stay.
  if (!line.empty()) push();
  return lines;
}

std::vector<std::string> PlainLines(const plat::UString& text) {
  std::vector<std::string> lines;
  // CRLF becomes LF before splitting, so each line end yields exactly one split.
  for (const plat::UString& l : plat::SplitString(plat::StringReplaceAll(text, u"\r\n", u"\n"), u'\n'))
    lines.push_back(plat::ToUtf8(l));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

const TTextElement* RunWithText(const TDvxRichEditorBase& ed, std::u16string_view text) {
  // Returns the first text element whose Text matches exactly, or nullptr when none matches.
  for (const auto& e : ed.Elements())
    if (auto* t = dynamic_cast<const TTextElement*>(e.get()); t && t->Text == text) return t;
  return nullptr;
}

}  // namespace

TEST(RTFWriterFixture, LibreOfficeReadsTheSameText) {
  TDvxRichEditorBase ed;
  test::BuildWriterSample(ed);
  EXPECT_EQ(LibreOfficeLines(ReadDataText("writer_sample.txt")), PlainLines(ed.PlainText()));
}

TEST(RTFWriterFixture, LibreOfficeSeesStylesColoursListsAndTheLink) {
  // Collapsing lets the single spaces in the patterns, as in "<ul> <li>", match however
  // LibreOffice wrapped its lines.
  const std::string html = Collapse(ReadDataText("writer_sample.html"));
  // Each pattern: the formatting LibreOffice shows around the text.
  const char* patterns[] = {
      R"(<b><span style="background: #ffffff">Bold</span></b>)",
      R"(<i><span style="font-weight: normal"><span style="background: #ffffff"> italic)",
      R"(<u><span style="font-weight: normal"><span style="background: #ffffff"> underline)",
      R"(<strike><font face="Arial, serif">)",
      R"(<font face="Times New Roman, serif"><font size="4" style="font-size: 16pt">)",
      R"(<font face="Courier New, serif"><font size="2" style="font-size: 9pt">)",
      R"(<font color="#ff0000">)",
      R"(<span style="background: #ffff00"> highlighted)",
      R"(<sup>)",
      R"(<sub>)",
      R"(<p align="center")",
      R"(<p align="right")",
      R"(margin-left: 0.5in)",
      R"(<ul> <li>)",
      R"(<ol> <li>)",
      R"(<img src=)",
      R"(width="8" height="4")",
      R"(<a href="http://example.com/path?a=1&amp;b=%7B2%7D">)",
  };
  for (const char* p : patterns) EXPECT_NE(html.find(p), std::string::npos) << p;
  auto count = [&](const std::string& needle) {
    size_t n = 0;
    // Searching again from at + 1 counts every occurrence of the needle.
    for (size_t at = html.find(needle); at != std::string::npos; at = html.find(needle, at + 1)) ++n;
    return n;
  };
  // The sample has two bullet items and two numbered items.
  EXPECT_EQ(count("<li>"), 4u);
  EXPECT_NE(html.find("Centred line"), std::string::npos);
  // The centred paragraph must open before "Centred line", and the right-aligned one only after
  // it.
  const size_t centre = html.find(R"(<p align="center")");
  EXPECT_LT(centre, html.find("Centred line"));
  EXPECT_LT(html.find("Centred line"), html.find(R"(<p align="right")"));
}

TEST(RTFReaderFixture, LibreOfficeRtfLoadsWithItsTextAndFormatting) {
  TDvxRichEditorBase ed;
  // Defaults are set before the import, so the font and background are fixed for anything the RTF
  // leaves unset.
  ed.Font = TFont{u"Arial", 12, TFontStyles::None};
  ed.Color = 0xFFFFFFFFu;
  ed.InsertAsRTF(plat::FromAnsi(ReadDataText("reader_sample.rtf")));
  EXPECT_EQ(PlainLines(ed.PlainText()), LibreOfficeLines(ReadDataText("reader_sample.txt")));

  struct Case {
    const char16_t* text;
    TFontStyles style;
    plat::TAlphaColor color;
    const char16_t* family;
    int32_t size;
  } cases[] = {
      {u"Plain start ", TFontStyles::None, 0xFF000000u, u"Liberation Serif", 12},
      {u"bold words", TFontStyles::fsBold, 0xFF000000u, u"Liberation Serif", 12},
      {u"italic words", TFontStyles::fsItalic, 0xFF000000u, u"Liberation Serif", 12},
      {u"underlined", TFontStyles::fsUnderline, 0xFF000000u, u"Liberation Serif", 12},
      {u"Red text", TFontStyles::None, 0xFFFF0000u, u"Liberation Serif", 12},
      {u"blue text", TFontStyles::None, 0xFF0000FFu, u"Liberation Serif", 12},
      {u"Big sans", TFontStyles::None, 0xFF000000u, u"Liberation Sans", 18},
      {u"small mono", TFontStyles::None, 0xFF000000u, u"Liberation Mono", 10},
  };
  for (const auto& c : cases) {
    const TTextElement* t = RunWithText(ed, c.text);
    // ASSERT ends the test here, since the lines below dereference t.
    ASSERT_NE(t, nullptr) << plat::ToUtf8(c.text);
    EXPECT_EQ(t->Font.Style, c.style) << plat::ToUtf8(c.text);
    EXPECT_EQ(t->TextColor, c.color) << plat::ToUtf8(c.text);
    EXPECT_EQ(t->Font.Family, c.family) << plat::ToUtf8(c.text);
    EXPECT_EQ(t->FontSize(), c.size) << plat::ToUtf8(c.text);
  }
  // The two items form one list.
  int starts = 0, bullets = 0, ends = 0;
  for (const auto& e : ed.Elements()) {
    // Is returns a bool, which adds 0 or 1 to each count.
    starts += Is<TBulletStart>(e.get());
    bullets += Is<TBulletElement>(e.get());
    ends += Is<TBulletEnd>(e.get());
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(bullets, 2);
  EXPECT_EQ(ends, 1);
  const TTextElement* apples = RunWithText(ed, u"Apples");
  ASSERT_NE(apples, nullptr);
  // The item's text must follow its bullet element directly.
  EXPECT_TRUE(Is<TBulletElement>(ed.PreviousElement(apples)));
}

TEST(RTFRoundTrip, OurRtfReadsBackToTheSameElements) {
  TDvxRichEditorBase src;
  test::BuildWriterSample(src);
  const plat::UString rtf = src.ContentAsRTF();
  TDvxRichEditorBase back;
  // The reading editor gets the same defaults, so runs that rely on them compare equal.
  back.Font = src.Font;
  back.Color = src.Color;
  back.InsertAsRTF(rtf);
  // The writer closes the document with a paragraph mark, which reads back
  // as a final line break.
  ASSERT_EQ(back.ElementCount(), src.ElementCount() + 1);
  EXPECT_TRUE(Is<TLineBreakElement>(back.LastElement()));
  for (int32_t i = 0; i < src.ElementCount(); ++i) {
    const TREElement* a = src.ElementAt(i);
    const TREElement* b = back.ElementAt(i);
    // Once class names match, b is known to be the same kind as a, which the static_casts below
    // rely on.
    ASSERT_EQ(a->ClassName(), b->ClassName()) << i;
    if (auto* ta = dynamic_cast<const TTextElement*>(a)) {
      SCOPED_TRACE(plat::ToUtf8(ta->Text));
      EXPECT_EQ(ta->Text, b->Text);
      EXPECT_EQ(ta->URL(), b->URL());
      EXPECT_EQ(ta->Alignment, b->Alignment);
      EXPECT_EQ(ta->Baseline, b->Baseline);
      EXPECT_EQ(ta->Indent, b->Indent);
      // Link runs are only compared for text, target and layout, since their font and colours
      // change when they are read back.
      if (ta->URL().empty()) {  // links come back underlined in the link colour
        EXPECT_EQ(ta->Font, b->Font);
        EXPECT_EQ(ta->TextColor, b->TextColor);
        EXPECT_EQ(ta->Color, b->Color);
      }
    }
    if (auto* ba = dynamic_cast<const TBulletElement*>(a)) {
      auto* bb = static_cast<const TBulletElement*>(b);
      EXPECT_EQ(ba->Type, bb->Type);
      EXPECT_EQ(ba->Index, bb->Index);
    }
    if (auto* pa = dynamic_cast<const TPictureElement*>(a)) {
      auto* pb = static_cast<const TPictureElement*>(b);
      EXPECT_EQ(pb->Picture().Width(), 8);
      EXPECT_EQ(pb->Picture().Height(), 4);
      // One pixel from each half of the sample's 8 x 4 picture: x = 1 lies in the left half and x
      // = 6 in the right half.
      EXPECT_EQ(pb->Picture().Pixel(1, 1), pa->Picture().Pixel(1, 1));
      EXPECT_EQ(pb->Picture().Pixel(6, 2), pa->Picture().Pixel(6, 2));
    }
  }
}
