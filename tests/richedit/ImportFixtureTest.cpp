// Documents saved as RTF by another word processor (LibreOffice Writer, made by
// tests/data/richedit/import/make_fixtures.py): pictures, lists and tab stops
// come in as that program shows them, and go out again to RTF, HTML and PDF.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "pdf/PdfTools.h"
#include "platform/rtl/Stream.h"
#include "DocumentFileSupport.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/REElement.h"
#include "richedit/RichEditorPDFIO.h"

using namespace richedit;
namespace fs = std::filesystem;

namespace {

const std::string kDir = std::string(DVX_TEST_DATA_DIR) + "/richedit/import/";

void Load(TDvxRichEditorBase& ed, const std::string& name) {
  ed.InsertAsRTF(plat::FromAnsi(test::ReadFileText(kDir + name)));
}

// One line of the list as LibreOffice's text export writes it: the label and
// the item text, indented four spaces per level.
struct TItem {
  int level;
  std::string label, text;
  bool operator==(const TItem&) const = default;
};

void PrintTo(const TItem& i, std::ostream* os) { *os << i.level << " " << i.label << " " << i.text; }

// A bullet glyph is a bullet, whichever glyph it is.
std::string Kind(const std::string& label) {
  const bool alphanumeric = !label.empty() && (std::isalnum(static_cast<unsigned char>(label[0])) || label[0] == '(');
  return alphanumeric ? label : "bullet";
}

std::vector<TItem> LibreOfficeItems(const std::string& txt) {
  std::vector<TItem> items;
  std::istringstream in(txt);
  static const std::regex kItem(R"(^((?:    )+)(\S+) (.*)$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kItem))
      items.push_back({static_cast<int>(m[1].length() / 4) - 1, Kind(m[2].str()), m[3].str()});
  }
  return items;
}

// The items of the editor, each with the label it draws and its level.
std::vector<TItem> EditorItems(const TDvxRichEditorBase& ed) {
  std::vector<TItem> items;
  const TBulletElement* bullet = nullptr;
  for (const auto& e : ed.Elements()) {
    if (auto* b = dynamic_cast<const TBulletElement*>(e.get())) {
      bullet = b;
    } else if (auto* t = dynamic_cast<const TTextElement*>(e.get()); t && bullet) {
      std::string label;
      switch (bullet->Type) {
        case TBulletType::btNumber: label = std::to_string(bullet->Index + 1) + "."; break;
        case TBulletType::btChar: label = std::string(1, static_cast<char>('a' + bullet->Index)); break;
        case TBulletType::btCustom: label = plat::ToUtf8(bullet->Bullet); break;
        default: label = plat::ToUtf8(bullet->Bullet); break;
      }
      items.push_back({bullet->Indent / 24 - 1, Kind(label), plat::ToUtf8(t->Text)});
      bullet = nullptr;
    }
  }
  return items;
}

// The words of a PDF with their boxes (pdftotext -bbox).
struct TWord {
  std::string text;
  double xMin, yMin, xMax, yMax;
};

std::vector<TWord> PdfWords(const TDvxRichEditorBase& ed, const pdftest::TempDir& dir) {
  TDvxRichEditorPDFIO io(const_cast<TDvxRichEditorBase*>(&ed));
  io.Options().DefaultFont.SetName(u"Arial");
  const fs::path out = dir.File("doc.pdf");
  io.Save(out);
  const std::string xhtml = pdftest::RunTool("pdftotext -bbox " + pdftest::Quote(out) + " -", false).output;
  std::vector<TWord> words;
  static const std::regex kWord(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(xhtml.begin(), xhtml.end(), kWord), end; it != end; ++it)
    words.push_back({(*it)[5].str(), std::stod((*it)[1].str()), std::stod((*it)[2].str()), std::stod((*it)[3].str()),
                     std::stod((*it)[4].str())});
  return words;
}

const TWord* Find(const std::vector<TWord>& words, const std::string& text) {
  for (const auto& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

const TWord* FindLast(const std::vector<TWord>& words, const std::string& text) {
  for (auto it = words.rbegin(); it != words.rend(); ++it)
    if (it->text == text) return &*it;
  return nullptr;
}

bool SameLine(const TWord& a, const TWord& b) { return a.yMin < b.yMax && b.yMin < a.yMax; }

}  // namespace

TEST(ImportFixture, AShapePictureAndAnInlinePictureComeInOnceEach) {
  TDvxRichEditorBase ed;
  Load(ed, "pictures.rtf");
  EXPECT_EQ(test::CountElements<TPictureElement>(ed), 2);
  // Our RTF of it holds them once too.
  TDvxRichEditorBase again;
  again.InsertAsRTF(ed.ContentAsRTF());
  EXPECT_EQ(test::CountElements<TPictureElement>(again), 2);
}

TEST(ImportFixture, ListsKeepTheirKindLevelAndNumbering) {
  TDvxRichEditorBase ed;
  Load(ed, "lists.rtf");
  const std::vector<TItem> expected = LibreOfficeItems(test::ReadFileText(kDir + "lists.txt"));
  ASSERT_EQ(expected.size(), 14u);
  EXPECT_EQ(EditorItems(ed), expected);
  // The bullet list and the numbered list are two lists.
  EXPECT_EQ(test::CountElements<TBulletStart>(ed), 2);
  EXPECT_EQ(test::CountElements<TBulletEnd>(ed), 2);
  const std::string html = plat::ToUtf8(ed.ContentAsPlainHTML(u""));
  EXPECT_NE(html.find("<UL>"), std::string::npos) << html;
  EXPECT_NE(html.find("<OL>"), std::string::npos) << html;
  // The PDF draws the labels the other program showed.
  pdftest::TempDir dir;
  const std::vector<TWord> words = PdfWords(ed, dir);
  for (const char* label : {"1.", "2.", "3.", "a)", "b)", "(I)", "(IV)", "\u25E6"})
    EXPECT_NE(Find(words, label), nullptr) << label;
  const TWord* three = Find(words, "3.");
  const TWord* step = FindLast(words, "three");  // "Step three", after "Detail three"
  ASSERT_TRUE(three && step);
  EXPECT_TRUE(SameLine(*three, *step));
}

TEST(ImportFixture, TabsStayInHtmlAndSpreadTheWordsInThePdf) {
  TDvxRichEditorBase ed;
  Load(ed, "tabs.rtf");
  EXPECT_EQ(test::CountElements<TTabElement>(ed), 4);
  const std::string html = plat::ToUtf8(ed.ContentAsPlainHTML(u""));
  EXPECT_NE(html.find("Left\t"), std::string::npos) << html;
  EXPECT_EQ(html.find("Left4"), std::string::npos) << html;

  pdftest::TempDir dir;
  const std::vector<TWord> words = PdfWords(ed, dir);
  std::vector<const TWord*> row;
  for (const char* w : {"Left", "4", "centered", "right", "123.45"}) {
    row.push_back(Find(words, w));
    ASSERT_NE(row.back(), nullptr) << w;
  }
  for (size_t i = 1; i < row.size(); ++i) {
    EXPECT_TRUE(SameLine(*row[0], *row[i])) << row[i]->text;
    // Each tab moves on to a stop well past the word before it.
    EXPECT_GT(row[i]->xMin, row[i - 1]->xMax + 5) << row[i]->text;
  }
}
TEST(ImportFixture, TableCellsOfOtherAlignmentsAreNotDrawnOverEachOther) {
  TDvxRichEditorBase ed;
  Load(ed, "table.rtf");
  pdftest::TempDir dir;
  const std::vector<TWord> words = PdfWords(ed, dir);
  for (const char* w : {"Item", "Count", "Price", "Total", "Apples", "12", "0.50", "6.00", "Plums", "4.00"})
    EXPECT_NE(Find(words, w), nullptr) << w;
  for (size_t i = 0; i < words.size(); ++i)
    for (size_t k = i + 1; k < words.size(); ++k) {
      const TWord& a = words[i];
      const TWord& b = words[k];
      const bool overlap = SameLine(a, b) && a.xMin < b.xMax - 0.5 && b.xMin < a.xMax - 0.5;
      EXPECT_FALSE(overlap) << a.text << " over " << b.text;
    }
}

// LibreOffice reopens what we write of its documents: the pictures once each,
// the tabs as tabs (RTF) or as word gaps (HTML, where a tab is white space),
// the bullet list apart from the numbered one.
TEST(ImportFixture, LibreOfficeReopensOurRtfAndHtml) {
  pdftest::TempDir dir;
  std::vector<std::string> sources;
  for (const char* name : {"pictures", "lists", "tabs"}) {
    TDvxRichEditorBase ed;
    Load(ed, std::string(name) + ".rtf");
    const fs::path rtf = dir.File(std::string("our_") + name + ".rtf");
    std::ofstream(rtf, std::ios::binary) << plat::ToAnsi(ed.ContentAsRTF());
    sources.push_back(pdftest::Quote(rtf));
    if (std::string(name) == "tabs") {
      const fs::path html = dir.File("our_tabs_html.html");
      std::ofstream(html, std::ios::binary) << plat::ToUtf8(ed.ContentAsHTML(u""));
      sources.push_back(pdftest::Quote(html));
    }
  }
  const std::string soffice = "soffice -env:UserInstallation=file://" + dir.File("profile").string() + " --headless";
  const std::string outdir = " --outdir " + pdftest::Quote(dir.File("out"));
  std::string all;
  for (const auto& s : sources) all += " " + s;
  const pdftest::CommandResult txt = pdftest::RunTool(soffice + " --convert-to 'txt:Text (encoded):UTF8'" + outdir + all);
  ASSERT_EQ(txt.exitCode, 0) << txt.output;
  ASSERT_EQ(pdftest::RunTool(soffice + " --convert-to 'html:XHTML Writer File:UTF8'" + outdir + " " + sources[0]).exitCode, 0);

  const std::string pictures = test::ReadFileText(dir.File("out/our_pictures.html").string());
  size_t images = 0;
  for (size_t at = pictures.find("<img"); at != std::string::npos; at = pictures.find("<img", at + 1)) ++images;
  EXPECT_EQ(images, 2u);
  EXPECT_NE(test::ReadFileText(dir.File("out/our_tabs.txt").string()).find("Left\t4 cm\tcentered\tright\t123.45"),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(test::ReadFileText(dir.File("out/our_tabs_html.txt").string()),
                                std::regex(R"(Left(\s|\xC2\xA0)+4(\s|\xC2\xA0)+cm(\s|\xC2\xA0)+centered\s+right\s+123\.45)")));
  const std::string lists = test::ReadFileText(dir.File("out/our_lists.txt").string());
  EXPECT_TRUE(std::regex_search(lists, std::regex("\u2022 Plums\n +1\\. Step one"))) << lists;
}
