// Names and texts that hold RTF of their own (braces, backslashes, ";",
// control words) or letters outside Latin-1, read from HTML and from RTF and
// written as our RTF: our reader and LibreOffice (private profile) find the
// same names and texts in it, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "DocumentFileSupport.h"
#include "pdf/PdfTools.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/RTFEngine.h"
#include "support/Office.h"

// Test sources of the folder share a compiler run.
namespace richedit::rtf_hostile_names {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(DVX_TEST_DATA_DIR) + "/richedit/";

struct THostile {
  const char* face;  // UTF-8
  const char* text;
};

// The faces lose their ";" (it would end the font table entry); the rest
// arrives as it was.
const THostile kCases[] = {
    {"X;}}\\par\\b INJECTED\\b0\\par{\\*\\x", "text"},  // as tests/data/.../fontface_injects_rtf.html
    {"Brace{Face}", "a{b}c {\\*\\x hidden?}"},
    {"Back\\slash\\", "back\\slash \\par not a paragraph\\"},
    {"\\fonttbl\\f0", "\\b not bold\\b0 \\fs96 not large"},
    {"\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82; \\u1064?"},
    {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91", "\xE4\xB8\x96\xE7\x95\x8C \xE2\x82\xAC 5"},
    {"Caf\xC3\xA9;Noir", "D\xC3\xA9j\xC3\xA0 vu; \xC2\xA0yes"},
};

std::string WithoutSemicolons(std::string s) {
  std::erase(s, ';');
  return s;
}

// RTF text of our own making for the sources: \uN? for everything past
// ASCII, escaped backslashes and braces.
std::string RtfText(const std::string& utf8) {
  std::string out;
  for (char16_t c : plat::FromUtf8(utf8)) {
    if (c == u'\\' || c == u'{' || c == u'}') out += '\\';
    if (c < 0x80) out += static_cast<char>(c);
    else out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
  }
  return out;
}

std::string HtmlText(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '\'') out += "&#39;";
    else out += c;
  }
  return out;
}

// The text runs of a document: their faces and their text.
struct TRuns {
  std::vector<std::string> faces;
  std::string text;
  bool bold = false;
};

TRuns RunsOf(const TDvxRichEditorBase& ed) {
  TRuns r;
  for (const auto& e : ed.Elements()) {
    if (!Is<TTextElement>(e.get()) || e->Text.empty()) continue;
    r.faces.push_back(plat::ToUtf8(e->Font.Family));
    r.text += plat::ToUtf8(e->Text);
    r.bold = r.bold || HasStyle(e->Font.Style, TFontStyles::fsBold);
  }
  return r;
}

std::string XmlUnescape(std::string s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : kEntities)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, std::strlen(from), to);
  return s;
}

}  // namespace

TEST(RTFHostileNames, FacesAndTextsFromHtmlAndRtfArriveAsTheyWereInOurRtf) {
  pdftest::TempDir dir;
  std::vector<fs::path> files;
  std::vector<std::pair<std::string, std::string>> expected;  // face, text
  int n = 0;
  for (const THostile& c : kCases) {
    const std::string face = WithoutSemicolons(c.face);
    const std::string html = "<p><font face='" + HtmlText(c.face) + "'>" + HtmlText(c.text) + "</font></p>";
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil " + RtfText(face) +
                            ";}}\\pard\\f1 " + RtfText(c.text) + "\\par}";
    for (int source = 0; source < 2; ++source) {
      SCOPED_TRACE(std::string(source == 0 ? "HTML " : "RTF ") + c.face);
      TDvxRichEditorBase ed;
      if (source == 0) ed.InsertHTMLText(plat::FromUtf8(html));
      else ed.InsertAsRTF(plat::FromUtf8(rtf));
      const TRuns read = RunsOf(ed);
      ASSERT_EQ(read.text, c.text);
      ASSERT_EQ(read.faces, std::vector<std::string>(read.faces.size(), source == 0 ? c.face : face));

      const UString ours = ed.ContentAsRTF();
      TDvxRichEditorBase back;
      back.InsertAsRTF(ours);
      const TRuns again = RunsOf(back);
      EXPECT_EQ(again.text, c.text) << plat::ToUtf8(ours);
      EXPECT_EQ(again.faces, std::vector<std::string>(again.faces.size(), face)) << plat::ToUtf8(ours);
      EXPECT_FALSE(again.bold);
      EXPECT_EQ(plat::ToUtf8(plat::Trim(back.PlainText())), c.text);

      files.push_back(dir.File("case" + std::to_string(n++) + ".rtf"));
      pdftest::WriteFile(files.back(), plat::ToAnsi(ours));
      expected.emplace_back(face, c.text);
    }
  }

  std::string command = testsupport::OfficeHeadless(dir.File("profile")) + " --convert-to fodt --outdir " +
                        pdftest::Quote(dir.File("out"));
  for (const fs::path& f : files) command += " " + pdftest::Quote(f);
  const pdftest::CommandResult r = pdftest::RunTool(command);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  static const std::regex kParagraph(R"(<text:p\b[^>]*>(.*?)</text:p>)");
  static const std::regex kTag(R"(<[^>]*>)");
  static const std::regex kFontName(R"(style:font-name="([^"]*)\")");
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [face, text] = expected[i];
    SCOPED_TRACE(files[i].filename().string() + ": " + face);
    const std::string fodt = pdftest::ReadFile(dir.File("out") / files[i].filename().replace_extension(".fodt"));
    std::vector<std::string> paragraphs;
    for (std::sregex_iterator m(fodt.begin(), fodt.end(), kParagraph), end; m != end; ++m) {
      const std::string p = XmlUnescape(std::regex_replace((*m)[1].str(), kTag, ""));
      if (!p.empty()) paragraphs.push_back(p);
    }
    EXPECT_EQ(paragraphs, std::vector<std::string>{text});
    std::vector<std::string> names;
    for (std::sregex_iterator m(fodt.begin(), fodt.end(), kFontName), end; m != end; ++m)
      names.push_back(XmlUnescape((*m)[1].str()));
    EXPECT_NE(std::find(names.begin(), names.end(), face), names.end()) << fodt.substr(0, 4000);
  }
}

// The fixture as it came: the font table ends where our RTF ends it.
TEST(RTFHostileNames, AFontFaceFromHtmlCannotEndTheFontTable) {
  TDvxRichEditorBase ed;
  ed.InsertHTMLText(plat::FromUtf8(test::ReadFileText(kData + "documents/fontface_injects_rtf.html")));
  const std::string rtf = plat::ToUtf8(ed.ContentAsRTF());
  EXPECT_NE(rtf.find("{\\f1\\fnil X\\}\\}\\\\par\\\\b INJECTED\\\\b0\\\\par\\{\\\\*\\\\x;}"), std::string::npos) << rtf;
  TDvxRichEditorBase back;
  back.InsertAsRTF(plat::FromUtf8(rtf));
  EXPECT_EQ(plat::ToUtf8(plat::Trim(back.PlainText())), "text");
}

// Link targets and list labels are written as names are: braces,
// backslashes and letters past Latin-1 come back as they were.
TEST(RTFHostileNames, LinkTargetsAndLabelsAreEscaped) {
  EXPECT_EQ(TRTFEngine::NameToRTF(u"a{b}\\c;\u00E9\u0428\uFF01\r", TRTFEngine::TSemicolon::Keep),
            u"a\\{b\\}\\\\c;\\'E9\\u1064?\\u-255?\\'0D");
  EXPECT_EQ(TRTFEngine::NameToRTF(u"a;b", TRTFEngine::TSemicolon::Drop), u"ab");
  EXPECT_EQ(TRTFEngine::NameToRTF(u"a;b", TRTFEngine::TSemicolon::Escape), u"a\\'3bb");
  TDvxRichEditorBase ed;
  ed.InsertHTMLText(u"<p><a href='http://h/{x}\\y;z?q=\u0428'>go {here}</a></p>");
  const UString rtf = ed.ContentAsRTF();
  TDvxRichEditorBase back;
  back.InsertAsRTF(rtf);
  bool found = false;
  for (const auto& e : back.Elements())
    if (e->Text == u"go {here}") {
      found = true;
      EXPECT_EQ(plat::ToUtf8(e->URL()), plat::ToUtf8(u"http://h/{x}\\y;z?q=\u0428")) << plat::ToUtf8(rtf);
    }
  EXPECT_TRUE(found) << plat::ToUtf8(rtf);
}

}  // namespace richedit::rtf_hostile_names
