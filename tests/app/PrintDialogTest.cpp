/*
 * Tests the print dialog of a program run in a fresh portable directory. SetUp points the printer
 * at a PDF file in that directory. Each test fills the dialog, presses OK and inspects the PDF
 * with the poppler tools: pdfinfo for page count and size, pdftotext for the text and word
 * positions, pdffonts for embedding, and pdfimages for images. Text, Pages, Words and Find wrap
 * those tools and their output, so poppler must be installed or every test fails in SetUp.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <optional>
#include <regex>

#include "AppTestSupport.h"
#include "app/DrawingsTab.h"
#include "app/PrintFle.h"

namespace {

using namespace apptest;

bool HavePoppler() { return fs::exists("/usr/bin/pdftotext") && fs::exists("/usr/bin/pdfinfo"); }

std::string Text(const fs::path& pdf, int page = 0) {
  // Page 0 reads the whole document; page 2, for example, adds " -f 2 -l 2" so only that page is
  // extracted.
  std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return Shell("/usr/bin/pdftotext -layout" + range + " " + pdf.string() + " -");
}

int Pages(const fs::path& pdf) {
  std::smatch m;
  const std::string info = Shell("/usr/bin/pdfinfo " + pdf.string());
  // Returns -1 when pdfinfo prints no Pages line, for instance when the file is missing.
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

struct TWord {
  double xMin, yMin;
  std::string text;
};

// Every word of a page with its box, in points.
std::vector<TWord> Words(const fs::path& pdf, int page) {
  // With -bbox, pdftotext writes one word element per word, with its box coordinates in points
  // measured from the top left of the page.
  const std::string html = Shell("/usr/bin/pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                 " " + pdf.string() + " -");
  std::vector<TWord> words;
  const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
  }
  return words;
}

// Returns the first word whose text matches exactly, as a pointer into words, so that vector must
// outlive the result.
const TWord* Find(const std::vector<TWord>& words, const std::string& text) {
  for (const TWord& w : words) {
    if (w.text == text) return &w;
  }
  return nullptr;
}

class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePoppler()) FAIL() << "poppler-utils are not installed (scripts/install-deps installs it)";
    ScriptDialogs();
    dir_ = FreshDir("print");
    // The run is held in an optional so it is built only after its directory exists, and it is
    // torn down with the fixture.
    run_.emplace(Portable(dir_));
    dialog_ = &run_->Main().DrawingsTab->PrintFle1();
    dialog_->Printer.OutputFileName = Pdf();
  }
  fs::path Pdf() const { return dir_ / "out.pdf"; }
  app::TDravix1& Main() { return run_->Main(); }
  app::TPrintFle1& Dialog() { return *dialog_; }

  fs::path dir_;
  std::optional<TProgramRun> run_;
  app::TPrintFle1* dialog_ = nullptr;
};

// The 47 lines give 46 on the first page and the 47th alone on the second.
TEST_F(PrintDialog, MemoLinesFillLetterPagesOf46) {
  QStringList lines;
  for (int i = 1; i <= 47; ++i) lines << QString("Line%1 of the memo").arg(i);
  Dialog().TabControl1->setCurrentWidget(Dialog().TabText);
  Dialog().Memo1->setPlainText(lines.join('\n'));
  Dialog().Edit3->setText("Memo");
  Dialog().OKBtnClick();
  ASSERT_TRUE(fs::exists(Pdf()));
  EXPECT_EQ(Pages(Pdf()), 2);
  // 612 x 792 points is 8.5 x 11 inches at 72 points per inch.
  EXPECT_NE(Shell("/usr/bin/pdfinfo " + Pdf().string()).find("612 x 792 pts"), std::string::npos);  // Letter
  for (int page : {1, 2}) {
    const std::string text = Text(Pdf(), page);
    EXPECT_NE(text.find("Print - Memo"), std::string::npos) << page;
    EXPECT_TRUE(std::regex_search(text, std::regex("Page No\\s+" + std::to_string(page) + "\\b"))) << text;
    EXPECT_NE(text.find("Date"), std::string::npos);
  }
  EXPECT_NE(Text(Pdf(), 1).find("Line46 of"), std::string::npos);
  EXPECT_EQ(Text(Pdf(), 1).find("Line47 of"), std::string::npos);
  const std::vector<TWord> words1 = Words(Pdf(), 1), words2 = Words(Pdf(), 2);
  const TWord* first1 = Find(words1, "Line1");
  const TWord* first2 = Find(words2, "Line47");
  ASSERT_TRUE(first1 && first2);
  for (const TWord* w : {first1, first2}) {
    // Dividing by 72 turns points into inches, so the first line on each page starts about 1.1 in
    // from the top and 0.27 in from the left.
    EXPECT_NEAR(w->yMin / 72.0, 1.1, 0.08);
    EXPECT_NEAR(w->xMin / 72.0, 0.27, 0.05);
  }
  const std::string fonts = Shell("/usr/bin/pdffonts " + Pdf().string());
  std::istringstream rows(fonts);
  std::string row;
  int fontRows = 0;
  // The two lines read and discarded here are the pdffonts column header and its line of dashes.
  std::getline(rows, row);
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    std::istringstream cells(row);
    std::vector<std::string> c;
    for (std::string s; cells >> s;) c.push_back(s);
    if (c.size() < 6) continue;
    ++fontRows;
    // The emb column is counted from the end because font names and types can contain spaces. The
    // row ends with emb, sub, uni and an object ID of two numbers, so emb is fifth from the end.
    EXPECT_EQ(c[c.size() - 5], "yes") << row;  // embedded
  }
  EXPECT_GT(fontRows, 0);
  EXPECT_TRUE(Dialog().OKBtn->isEnabled());
}

TEST_F(PrintDialog, AnEmptyMemoPrintsNoHeader) {
  Dialog().TabControl1->setCurrentWidget(Dialog().TabText);
  Dialog().Memo1->clear();
  Dialog().OKBtnClick();
  ASSERT_TRUE(fs::exists(Pdf()));
  EXPECT_EQ(Text(Pdf()).find("Page No"), std::string::npos);
}

TEST_F(PrintDialog, EveryFieldOfADataFilePrints) {
  plat::TClientDataSet data;
  for (int i = 1; i <= 20; ++i) {
    data.FieldDefs().push_back({plat::FromUtf8("F" + std::to_string(100 + i)), plat::TFieldType::ftString, 80});
  }
  data.CreateDataSet();
  const std::string longValue = std::string(10, 'X') + "0123456789abcdefghij0123456789ABCDEFGHIJklmnopqrst";
  for (int r = 0; r < 3; ++r) {
    data.Append();
    for (int i = 0; i < 20; ++i) {
      data.SetValue(i, plat::FromUtf8("v" + std::to_string(r) + "x" + std::to_string(i + 1)));
    }
    // Only row 1, whose values print with v2, gets the long value in its fifth field.
    if (r == 1) data.SetValue(4, plat::FromUtf8(longValue));
    data.Post();
  }
  const fs::path file = dir_ / "wide.cds";
  data.SaveToFile(file);
  Main().PRINT_PATH = plat::FromUtf8(file.string());
  Main().TabControl1->setCurrentWidget(Main().TabSprdShts);
  Dialog().FormShow();
  EXPECT_EQ(Dialog().ListBox1->count(), 20);
  Dialog().OKBtnClick();
  // No fields were chosen, yet all 20 appear in FIELD_ARR after printing.
  EXPECT_EQ(Dialog().FIELD_ARR.size(), 20u);
  const std::string text = Text(Pdf());
  for (int i = 1; i <= 20; ++i) {
    EXPECT_NE(text.find("F" + std::to_string(100 + i)), std::string::npos) << i;
    // The word boundaries stop v2x1 from matching inside v2x10 through v2x19.
    EXPECT_TRUE(std::regex_search(text, std::regex("\\bv2x" + std::to_string(i) + "\\b"))) << i;
  }
  EXPECT_NE(text.find(longValue.substr(10)), std::string::npos);
  // The test expects the last 50 characters of the long value to print and its leading run of X
  // not to.
  EXPECT_EQ(text.find("XXXX"), std::string::npos);
}

// In row one field B is null, and the expectation is that c1 moves into the place where b2 stands
// in row two.
TEST_F(PrintDialog, ANullLeavesNoGap) {
  plat::TClientDataSet data;
  for (const char16_t* name : {u"A", u"B", u"C"}) data.FieldDefs().push_back({name, plat::TFieldType::ftString, 5});
  data.CreateDataSet();
  data.Append();
  data.SetValue(0, plat::UString(u"a1"));
  data.SetValue(2, plat::UString(u"c1"));
  data.Post();
  data.Append();
  data.SetValue(0, plat::UString(u"a2"));
  data.SetValue(1, plat::UString(u"b2"));
  data.SetValue(2, plat::UString(u"c2"));
  data.Post();
  const fs::path file = dir_ / "small.cds";
  data.SaveToFile(file);
  Main().PRINT_PATH = plat::FromUtf8(file.string());
  Main().TabControl1->setCurrentWidget(Main().TabSprdShts);
  Dialog().FormShow();
  // The same field chosen twice is listed once.
  Dialog().ListBox1->setCurrentRow(0);
  Dialog().SelBtnClick();
  Dialog().ListBox1->setCurrentRow(0);
  Dialog().SelBtnClick();
  EXPECT_EQ(Dialog().ListBox2->count(), 1);
  // Clearing the chosen list before OK lets the print include all three fields.
  Dialog().DelAllBtnClick();
  Dialog().OKBtnClick();
  const auto words = Words(Pdf(), 1);
  const TWord* c1 = Find(words, "c1");
  const TWord* b2 = Find(words, "b2");
  const TWord* a1 = Find(words, "a1");
  ASSERT_TRUE(c1 && b2 && a1);
  EXPECT_NEAR(c1->xMin, b2->xMin, 1.0);
  // Worked number: 0.5 * 72 * 8.5 / 8.3 is about 36.9 points between the starts of adjacent
  // columns.
  EXPECT_NEAR(c1->xMin - a1->xMin, 0.5 * 72 * 8.5 / 8.3, 2.0);  // one slot of 0.35 + 0.15 in
}

TEST_F(PrintDialog, APicturePrintHoldsOneImage) {
  if (!fs::exists("/usr/bin/pdfimages")) FAIL() << "pdfimages is not installed (scripts/install-deps installs it)";
  // A short path of the test's own, so the description printed after it stays on the page wherever the
  // checkout lies.
  const fs::path picture = dir_ / "photo.png";
  // DVX_TEST_DATA_DIR must be defined by the build so the test can find its source picture.
  fs::copy_file(fs::path(DVX_TEST_DATA_DIR) / "pictures" / "photo.png", picture, fs::copy_options::overwrite_existing);
  Main().PRINT_PATH = plat::FromUtf8(picture.string());
  Main().TabControl1->setCurrentWidget(Main().TabDrawings);
  Dialog().FormShow();
  EXPECT_EQ(Dialog().Edit1->text().toStdString(), "Picture of " + plat::ToUtf8(Main().PRINT_PATH));
  Dialog().OKBtnClick();
  const std::string list = Shell("/usr/bin/pdfimages -list " + Pdf().string());
  std::istringstream rows(list);
  std::string row;
  int images = 0;
  while (std::getline(rows, row)) {
    // This counts rows of the pdfimages list on page 1 whose type is image; an image with
    // transparency would also add an smask row.
    if (std::regex_search(row, std::regex("^\\s*1\\s+\\d+\\s+image"))) ++images;
  }
  EXPECT_EQ(images, 1) << list;
  EXPECT_EQ(list.find("smask"), std::string::npos);
  EXPECT_NE(Text(Pdf()).find("Description"), std::string::npos);
}

}  // namespace
