// The documents tab: opening by extension, saving with the native twin, the
// PDF export of a whole document checked with poppler and qpdf, and the PDF
// conversion with both back-ends.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <fstream>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/CnvPDF.h"
#include "app/DocumentsTab.h"
#include "app/PdfConverter.h"
#include "platform/net/TestServer.h"
#include "platform/ui/QtText.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/DvxRichEditorProofing.h"
#include "richedit/DvxRichEditorSpellCheck.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "richedit/RichEditorPDFIO.h"
#include "richedit/RichEditorWidget.h"

namespace {

using namespace apptest;
using plat::TScriptedDialogService;
using Kind = TScriptedDialogService::TShown::Kind;

// Opens the file in binary mode so no newline is translated, and replaces any earlier content. The
// unnamed stream is flushed and closed at the end of the statement, so the file is complete once
// the call returns.
void WriteText(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Converts the tab editor's text to UTF-8 so the tests can compare it with narrow string literals
// and search it with std::string::find.
std::string PlainText(app::TDravix1& w) { return plat::ToUtf8(w.DocumentsTab().RichEditor1().PlainText()); }

// The main window's status label; the tests expect it to hold the full path of the document last
// opened or saved.
std::string StatusLabel(app::TDravix1& w) { return w.Label1->text().toStdString(); }

// Looks only in /usr/bin, so a tool installed elsewhere on the PATH counts as missing, and the
// tests that need it fail instead of running.
bool HasTool(const char* name) { return fs::exists(std::string("/usr/bin/") + name); }

// A file made by the editor's own native writer.
void WriteNative(const fs::path& p, const std::u16string& text) {
  // A standalone base editor, so writing the sample leaves the tab's own editor and its document
  // untouched.
  richedit::TDvxRichEditorBase ed;
  ed.AddText(text);
  ed.SaveToFile(p);
}

// Each case scripts one path for the open dialog and one Yes answer, then checks the text, the
// status label, the current path, the clean Modified flag and the dialog's title and filter.
TEST(DocumentsTab, OpenByExtension) {
  fs::path dir = FreshDir("open");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  WriteNative(dir / "a.rte", u"native text");
  WriteText(dir / "b.txt", "plain text line");
  // The extension is written in mixed case, so the match on the extension must ignore case. The
  // RTF control words are stripped, which leaves "bold rtf text".
  WriteText(dir / "c.Rtf", "{\\rtf1\\ansi {\\b bold} rtf text\\par}");
  WriteText(dir / "d.htm", "<html><body><p>web <b>page</b></p></body></html>");
  // Not valid RTF despite its extension: the expected text is the raw content, so such a file is
  // shown as plain text instead of failing.
  WriteText(dir / "e.rtf", "this is no {rtf at all");
  WriteText(dir / "f.log", "log text");
  struct Case {
    const char* file;
    const char* text;
  } cases[] = {{"a.rte", "native text"}, {"b.txt", "plain text line"}, {"c.Rtf", "bold rtf text"},
               {"d.htm", "web page"},    {"e.rtf", "this is no {rtf at all"}, {"f.log", "log text"}};
  for (const Case& c : cases) {
    // A fresh script for each case, so FileRequests[0] is this case's open dialog and not an
    // earlier one.
    auto& dialogs = ScriptDialogs();
    dialogs.Paths.push_back(dir / c.file);
    // Only used if a question is shown; the first open has nothing loaded before it, and an unused
    // answer does no harm.
    dialogs.Answers.push_back(true);  // drop the document loaded before
    w.DocumentsTab().DCOpenBtnClick();
    EXPECT_NE(PlainText(w).find(c.text), std::string::npos) << c.file << ": " << PlainText(w);
    EXPECT_EQ(StatusLabel(w), (dir / c.file).string());
    EXPECT_EQ(plat::ToUtf8(w.CURR_EDITDOC), (dir / c.file).string());
    EXPECT_FALSE(w.DocumentsTab().RichEditor1().Modified) << c.file;
    ASSERT_FALSE(dialogs.FileRequests.empty());
    EXPECT_EQ(dialogs.FileRequests[0].Title, u"Open RTF, RTE, HTML, or Text Files");
    EXPECT_EQ(dialogs.FileRequests[0].Filter,
              u"Rich Edit Files|*.rte|Rich Text Files|*.RTF|Web Pages Files|*.Htm|Text Files|*.Txt");
  }
  // Checked after the last of the six loads: the font colour must end at this value.
  EXPECT_EQ(w.DocumentsTab().RichEditor1().FontColor, 0xFF000000u);
}

TEST(DocumentsTab, OpenAsksBeforeDroppingChangesAndKeepsTheDocumentOnFailure) {
  fs::path dir = FreshDir("open-ask");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  richedit::TDvxRichEditor& ed = w.DocumentsTab().RichEditor1();
  // Modified is set by hand so the open is certain to ask before dropping this text.
  ed.InsertText(u"unsaved work");
  ed.Modified = true;
  WriteText(dir / "other.txt", "other");

  // Refused: nothing changes.
  auto& dialogs = ScriptDialogs();
  dialogs.Paths.push_back(dir / "other.txt");
  // No to the drop question: the open must stop before loading, so the text and the Modified flag
  // stay as they were.
  dialogs.Answers.push_back(false);
  w.DocumentsTab().DCOpenBtnClick();
  EXPECT_EQ(dialogs.Count(Kind::Question), 1u);
  EXPECT_EQ(PlainText(w), "unsaved work");
  EXPECT_TRUE(ed.Modified);

  // Agreed, but the file cannot be read: the error goes up and the document stays.
  WriteText(dir / "broken.rte", std::string("TPF0\x0bTREDocument", 16));
  // Each failure must reach the caller as an exception, and neither the document nor the status
  // label may switch to the failed path.
  for (const char* name : {"missing.htm", "broken.rte", "missing.txt"}) {
    auto& again = ScriptDialogs();
    again.Paths.push_back(dir / name);
    again.Answers.push_back(true);
    EXPECT_ANY_THROW(w.DocumentsTab().DCOpenBtnClick()) << name;
    EXPECT_EQ(PlainText(w), "unsaved work") << name;
    EXPECT_NE(StatusLabel(w), (dir / name).string());
  }

  // An unmodified document is replaced without a question.
  ed.Modified = false;
  auto& quiet = ScriptDialogs();
  quiet.Paths.push_back(dir / "other.txt");
  w.DocumentsTab().DCOpenBtnClick();
  EXPECT_EQ(quiet.Count(Kind::Question), 0u);
  // Position 0 shows the new text starts the document and is not added to the old one.
  EXPECT_EQ(PlainText(w).find("other"), 0u);
  EXPECT_EQ(PlainText(w).find("unsaved"), std::string::npos);
}

// The twin keeps the folder and base name and replaces the last extension with RTE. Dots in a
// folder name are not an extension, a relative name is placed under the given root, and
// surrounding spaces are trimmed: " spaced.txt " gives "spaced.RTE".
TEST(DocumentsTab, TwinFileNames) {
  struct Case {
    const char16_t* chosen;
    const char16_t* twin;
  } cases[] = {
      {u"/docs/letter.rtf", u"/docs/letter.RTE"},
      {u"/docs/report.v2.pdf", u"/docs/report.v2.RTE"},
      {u"/docs/letter", u"/docs/letter.RTE"},  // beside the file, not in the current folder
      {u"/my.docs/letter", u"/my.docs/letter.RTE"},
      {u"letter.htm", u"/root/letter.RTE"},
      {u"/docs/ spaced.txt ", u"/docs/spaced.RTE"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::TDocumentsTab::TwinFileName(c.chosen, u"/root", u'/'), c.twin) << plat::ToUtf8(c.chosen);
}

TEST(DocumentsTab, SaveWritesTheChosenFormatAndTheNativeTwin) {
  fs::path dir = FreshDir("save");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  richedit::TDvxRichEditor& ed = w.DocumentsTab().RichEditor1();
  ed.InsertText(u"Saved words x<y");

  // Scripts one save path and, when filterIndex is not zero, the filter the user picks. It returns
  // the first file request so callers can check its title and default filter; at(0) throws if no
  // dialog was shown.
  auto save = [&](const fs::path& p, int filterIndex = 0) {
    auto& dialogs = ScriptDialogs();
    dialogs.Paths.push_back(p);
    if (filterIndex) dialogs.FilterIndexes.push_back(filterIndex);
    w.DocumentsTab().DCSaveBtnClick();
    return dialogs.FileRequests.at(0);
  };
  fs::create_directories(dir / "a");
  plat::TFileDialogRequest request = save(dir / "a" / "letter.rtf");
  EXPECT_EQ(request.Title, u"Select Rich Text Edit Files for Enhancement Save. Please Include File Extension.");
  // The save dialog opens with filter index 2 preselected.
  EXPECT_EQ(request.FilterIndex, 2);
  EXPECT_TRUE(ReadAll(dir / "a" / "letter.rtf").starts_with("{\\rtf"));
  EXPECT_TRUE(fs::exists(dir / "a" / "letter.RTE"));
  EXPECT_EQ(StatusLabel(w), (dir / "a" / "letter.rtf").string());
  // The twin is the document in the native format.
  richedit::TDvxRichEditorBase twin;
  twin.LoadFromFile(dir / "a" / "letter.RTE");
  EXPECT_EQ(plat::ToUtf8(twin.PlainText()), "Saved words x<y");

  fs::create_directories(dir / "b");
  save(dir / "b" / "only.RTE");
  // Saving to the native extension leaves exactly one file in the folder: no second twin is
  // written beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "b"), fs::directory_iterator()), 1);

  // No extension, "Rich Text Files" chosen: RTF under the bare name, twin beside it.
  fs::create_directories(dir / "c");
  // No extension, with filter 1 ("Rich Text Files") picked, gives RTF content under the bare name,
  // as the checks below show.
  save(dir / "c" / "letter", 1);
  EXPECT_TRUE(ReadAll(dir / "c" / "letter").starts_with("{\\rtf"));
  EXPECT_TRUE(fs::exists(dir / "c" / "letter.RTE"));

  fs::create_directories(dir / "d");
  save(dir / "d" / "page.htm");
  // The HTML writer escapes the "<" of the text as an entity.
  EXPECT_NE(ReadAll(dir / "d" / "page.htm").find("x&lt;y"), std::string::npos);
  save(dir / "d" / "notes.txt");
  // The text writer outputs exactly the plain text, with no line ending added.
  EXPECT_EQ(ReadAll(dir / "d" / "notes.txt"), "Saved words x<y");
  EXPECT_TRUE(fs::exists(dir / "d" / "page.RTE"));
  EXPECT_TRUE(fs::exists(dir / "d" / "notes.RTE"));

  // A cancelled dialog writes nothing.
  fs::create_directories(dir / "e");
  // A script with no path makes the dialog return nothing, which counts as Cancel.
  ScriptDialogs();
  w.DocumentsTab().DCSaveBtnClick();
  EXPECT_TRUE(fs::is_empty(dir / "e"));
}

// Lines of pdftotext's output for one page.
std::string PageText(const fs::path& pdf, int page) {
  // -f and -l limit the output to the one page and -layout keeps the text in its printed columns.
  // The path is wrapped in single quotes for the shell, and stderr is thrown away.
  return Shell("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf.string() +
               "' - 2>/dev/null");
}

TEST(DocumentsTab, AWholeDocumentSavedAsPDF) {
  // Missing tools fail the test instead of skipping it, so an incomplete setup cannot pass
  // unnoticed.
  if (!HasTool("qpdf") || !HasTool("pdftotext") || !HasTool("pdffonts") || !HasTool("pdfimages"))
    FAIL() << "qpdf or poppler-utils missing (scripts/install-deps installs it)";
  fs::path dir = FreshDir("pdf");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  // Two solid images of different sizes, so pdfimages must list two separate images.
  QImage red(60, 40, QImage::Format_RGB32), blue(30, 50, QImage::Format_RGB32);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  red.save(QString::fromStdString((dir / "red.png").string()));
  blue.save(QString::fromStdString((dir / "blue.png").string()));
  // The source covers font faces, both list kinds, escaped characters, non-ASCII text, a link
  // whose query holds an escaped ampersand, and two images.
  std::string html = "<html><body>"
                     "<p><font face=\"Arial\">Opening paragraph in Arial.</font></p>"
                     "<p><font face=\"Times New Roman\">A paragraph in Times New Roman.</font></p>"
                     "<ul><li>first bullet item</li></ul>"
                     "<ol><li>numbered one</li><li>numbered two</li></ol>"
                     "<p>x&lt;y &amp; AT&amp;T</p>"
                     "<p>Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</p>"
                     "<p><a href=\"https://example.org/dravix?a=1&amp;b=2\">the example site</a></p>"
                     "<p><img src=\"red.png\"> <img src=\"blue.png\"></p>";
  // 140 filler paragraphs make the document run over several pages; the test needs at least four.
  for (int i = 1; i <= 140; ++i) html += "<p>Filler paragraph " + std::to_string(i) + " of the long document.</p>";
  html += "<p>Closing paragraph.</p></body></html>";
  WriteText(dir / "source.htm", html);
  auto& open = ScriptDialogs();
  open.Paths.push_back(dir / "source.htm");
  w.DocumentsTab().DCOpenBtnClick();

  auto& dialogs = ScriptDialogs();
  dialogs.Paths.push_back(dir / "out.pdf");
  w.DocumentsTab().DCSaveBtnClick();
  const fs::path pdf = dir / "out.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_TRUE(fs::exists(dir / "out.RTE"));

  // "echo rc=$?" appends qpdf's exit status, so both the message and the status can be checked in
  // one output.
  const std::string check = Shell("qpdf --check '" + pdf.string() + "' 2>&1; echo rc=$?");
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  EXPECT_NE(check.find("rc=0"), std::string::npos) << check;

  const std::string info = Shell("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos);
  // Skips the six characters of "Pages:"; stoi ignores the leading spaces and stops at the line
  // end.
  const int pages = std::stoi(info.substr(at + 6));
  EXPECT_GE(pages, 4);
  // Every page must carry the header, the footer and its page number; the number is searched for
  // anywhere in the page's text.
  for (int p = 1; p <= pages; ++p) {
    const std::string text = PageText(pdf, p);
    EXPECT_NE(text.find("PDF Header"), std::string::npos) << "page " << p;
    EXPECT_NE(text.find("PDF Footer"), std::string::npos) << "page " << p;
    EXPECT_NE(text.find(std::to_string(p)), std::string::npos) << "page " << p;
  }
  const std::string all = Shell("pdftotext '" + pdf.string() + "' - 2>/dev/null");
  // The trailing space in "Filler paragraph 1 " stops it from matching "Filler paragraph 10" or
  // "...140".
  const char* inOrder[] = {"Opening paragraph in Arial.", "A paragraph in Times New Roman.",
                           "\xE2\x80\xA2 first bullet item", "1. numbered one", "2. numbered two",
                           "x<y & AT&T", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                           "the example site", "Filler paragraph 1 ", "Filler paragraph 140 ", "Closing paragraph."};
  // from moves to the start of each match, so each piece must follow the one before. A missing
  // piece leaves from where it was, so the later pieces are still checked.
  size_t from = 0;
  for (const char* piece : inOrder) {
    const size_t found = all.find(piece, from);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << piece;
    if (found != std::string::npos) from = found;
  }

  const std::string fonts = Shell("pdffonts '" + pdf.string() + "' 2>/dev/null");
  // The Latin text must use a LiberationSans font, and the non-Latin text must come out as a CID
  // font.
  EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID"), std::string::npos) << fonts;
  std::istringstream lines(fonts);
  std::string line;
  int listed = 0;
  // The first two lines of pdffonts output are the column titles and a dashed rule.
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2 || line.empty()) continue;
    ++listed;
    // name type encoding emb sub uni object ID: "emb" is the fourth column from the right.
    std::istringstream words(line);
    std::vector<std::string> cols;
    for (std::string word; words >> word;) cols.push_back(word);
    ASSERT_GE(cols.size(), 6u) << line;
    // Counting from the right, because type names such as "CID TrueType" hold spaces. The object
    // ID takes two words ("12 0"), so emb, sub, uni and those two words put emb at size-5.
    EXPECT_EQ(cols[cols.size() - 5], "yes") << "not embedded: " << line;
  }
  // At least the two fonts checked above must appear as rows.
  EXPECT_GE(listed, 2);

  const std::string images = Shell("pdfimages -list '" + pdf.string() + "' 2>/dev/null");
  int imageRows = 0;
  std::istringstream imageLines(images);
  for (int n = 0; std::getline(imageLines, line); ++n)
    if (n >= 2 && !line.empty() && line.find(" smask ") == std::string::npos) ++imageRows;
  EXPECT_EQ(imageRows, 2) << images;

  // QDF mode with object streams disabled writes every object uncompressed, so the link's URI can
  // be found as plain text.
  const std::string objects = Shell("qpdf --qdf --object-streams=disable '" + pdf.string() + "' - 2>/dev/null");
  // The ampersand escaped in the HTML must appear unescaped in the link target.
  EXPECT_NE(objects.find("/URI (https://example.org/dravix?a=1&b=2)"), std::string::npos);
}

// A PDF of three pages made by our own writer.
void WriteThreePagePDF(const fs::path& pdf) {
  richedit::TDvxRichEditorBase ed;
  // Three parts, each a heading and 38 body lines numbered page*100+i: 101 to 138, 201 to 238, 301
  // to 338. The tests search for the first and last numbers of each part.
  for (int page = 1; page <= 3; ++page) {
    ed.AddText(u"Heading of part " + plat::IntToStr(page));
    ed.AddLineBreak();
    for (int i = 1; i <= 38; ++i) {
      ed.AddText(u"Body line " + plat::IntToStr(page * 100 + i));
      ed.AddLineBreak();
    }
  }
  richedit::TDvxRichEditorPDFIO io(&ed);
  // The default font is set on the writer's options before Save, so the whole PDF uses it.
  io.Options().DefaultFont.SetName(u"Arial");
  io.Save(pdf);
}

TEST(Conversion, TheDefaultBackEndReadsAPDFOfOurOwn) {
  if (!HasTool("pdftohtml")) FAIL() << "pdftohtml missing (scripts/install-deps installs it)";
  fs::path dir = FreshDir("cnv-local");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  WriteThreePagePDF(dir / "three.pdf");
  // sed prints only the number after "Pages:", which stoi then reads.
  ASSERT_GE(std::stoi(Shell("pdfinfo '" + (dir / "three.pdf").string() + "' | sed -n 's/^Pages: *//p'")), 3);
  auto& dialogs = ScriptDialogs();
  app::TCnvPDF1& cnv = w.DocumentsTab().CnvPDF1();
  // Execute returns true when the conversion succeeded.
  ASSERT_TRUE(cnv.Execute(plat::FromUtf8((dir / "three.pdf").string())));
  // No consent question: the default back-end does not upload, as the settings test confirms
  // through UploadsFile.
  EXPECT_EQ(dialogs.Count(Kind::Question), 0u);  // nothing leaves the machine
  // The converted file is written beside the PDF under the same base name with an RTF extension.
  EXPECT_TRUE(fs::exists(dir / "three.RTF"));
  EXPECT_EQ(cnv.ProgressBar1->value(), cnv.ProgressBar1->maximum());
  const std::string text = PlainText(w);
  size_t from = 0;
  // For each part the heading, its first body line and its last body line must appear in this
  // order.
  for (int page = 1; page <= 3; ++page) {
    for (const std::string& piece : std::vector<std::string>{"Heading of part " + std::to_string(page), "Body line " + std::to_string(page * 100 + 1),
                                    "Body line " + std::to_string(page * 100 + 38)}) {
      const size_t found = text.find(piece, from);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << piece;
      if (found != std::string::npos) from = found;
    }
  }
  // Not a PDF: reported, the document stays.
  WriteText(dir / "bad.pdf", "not a pdf");
  // Failure is reported both by the false result and by exactly one message, and the loaded text
  // stays as it was.
  EXPECT_FALSE(cnv.Execute(plat::FromUtf8((dir / "bad.pdf").string())));
  EXPECT_EQ(dialogs.Count(Kind::Message), 1u);
  EXPECT_EQ(PlainText(w), text);
}

TEST(Conversion, OutputNames) {
  // Only the extension after the last dot in the file name is replaced; both separator styles
  // work, a dotted folder name is left alone, and a name without an extension gets one appended.
  EXPECT_EQ(app::ConvertedFileName(u"C:\\Docs\\report.v2.pdf"), u"C:\\Docs\\report.v2.RTF");
  EXPECT_EQ(app::ConvertedFileName(u"/docs/report.v2.pdf"), u"/docs/report.v2.RTF");
  EXPECT_EQ(app::ConvertedFileName(u"/docs/report"), u"/docs/report.RTF");
  EXPECT_EQ(app::ConvertedFileName(u"/my.docs/report"), u"/my.docs/report.RTF");
}

// The settings file with the online service at a local address.
void UseOnlineService(app::TDravix1& w, const std::string& address, const std::string& key) {
  // Writes the whole settings file, so any earlier settings are replaced. An empty address or key
  // is written as given.
  WriteText(w.ConfigFile(u"Settings.ini"), "[PDFConversion]\nService=online\nAddress=" + address + "\nKey=" + key + "\n");
}

TEST(Conversion, TheOnlineBackEndAgainstALocalServer) {
  fs::path dir = FreshDir("cnv-online");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  // The answer the server sends comes from the test data; the log file is where the server records
  // what it received.
  const fs::path answer = fs::path(DVX_TEST_DATA_DIR) / "net" / "converted.rtf", log = dir / "server.log";
  // Only the header is a real PDF; the server log later shows that these first bytes arrived.
  WriteText(dir / "report.v2.pdf", "%PDF-1.4 pretend document");
  richedit::TDvxRichEditor& ed = w.DocumentsTab().RichEditor1();
  ed.InsertText(u"the document before");
  app::TCnvPDF1& cnv = w.DocumentsTab().CnvPDF1();
  const plat::UString pdf = plat::FromUtf8((dir / "report.v2.pdf").string());

  {  // Consent refused: nothing is sent.
    nettest::TConversionServer server(answer, "key-1", "ok", log, 1, 2);
    UseOnlineService(w, server.URL(), "key-1");
    auto& dialogs = ScriptDialogs();
    // No to the consent question: nothing may be sent, and Execute reports failure.
    dialogs.Answers.push_back(false);
    EXPECT_FALSE(cnv.Execute(pdf));
    ASSERT_EQ(dialogs.Count(Kind::Question), 1u);
    // The question must name the server's host but must not show the key.
    EXPECT_NE(dialogs.Shown[0].text.find(u"127.0.0.1"), plat::UString::npos);
    EXPECT_EQ(dialogs.Shown[0].text.find(u"key-1"), plat::UString::npos);
  }
  // There is no log file, so the server received nothing.
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(PlainText(w), "the document before");

  {  // Agreed: uploaded with the key, answer in pieces, progress shown.
    nettest::TConversionServer server(answer, "key-1", "ok", log);
    UseOnlineService(w, server.URL(), "key-1");
    auto& dialogs = ScriptDialogs();
    dialogs.Answers.push_back(true);
    EXPECT_TRUE(cnv.Execute(pdf));
    EXPECT_EQ(dialogs.Count(Kind::Message), 0u);
  }
  EXPECT_EQ(cnv.Label1->text().toStdString(), "Convert " + (dir / "report.v2.pdf").string() + " to ");
  EXPECT_EQ(cnv.Label2->text().toStdString(), (dir / "report.v2.RTF").string());
  EXPECT_EQ(ReadAll(dir / "report.v2.RTF"), ReadAll(answer));
  // The highest progress value seen must reach at least the answer's size in bytes.
  EXPECT_GE(cnv.MaxProgressSeen(), static_cast<int>(fs::file_size(answer)));
  const std::string received = ReadAll(log);
  // The server logs whether the key matched, the first bytes of the upload, and the output format
  // asked for.
  EXPECT_NE(received.find("\"key_ok\": true"), std::string::npos) << received;
  EXPECT_NE(received.find("\"head\": \"%PDF-\""), std::string::npos) << received;
  EXPECT_NE(received.find("\"output\": \"RTF\""), std::string::npos) << received;
  std::string text = PlainText(w);
  // The old text is gone, the converted paragraphs are in their order, and the new document counts
  // as unmodified.
  EXPECT_EQ(text.find("the document before"), std::string::npos);
  EXPECT_LT(text.find("Converted report first paragraph."), text.find("Last paragraph of the report."));
  EXPECT_FALSE(ed.Modified);

  {  // The RTF exists now: replacing it is asked; No stops before any upload.
    fs::remove(log);
    nettest::TConversionServer server(answer, "key-1", "ok", log, 1, 2);
    UseOnlineService(w, server.URL(), "key-1");
    auto& dialogs = ScriptDialogs();
    // Two questions are asked; the second is answered No, and the missing log proves the upload
    // never started.
    dialogs.Answers = {true, false};
    EXPECT_FALSE(cnv.Execute(pdf));
    EXPECT_EQ(dialogs.Count(Kind::Question), 2u);
  }
  EXPECT_FALSE(fs::exists(log));

  {  // A server error leaves the document and the old RTF as they were, and says so.
    ed.Clear();
    ed.InsertText(u"kept document");
    const std::string before = ReadAll(dir / "report.v2.RTF");
    // In "error" mode the server fails the request. Both questions are answered Yes, so the
    // failure comes from the server alone.
    nettest::TConversionServer server(answer, "key-1", "error", log);
    UseOnlineService(w, server.URL(), "key-1");
    auto& dialogs = ScriptDialogs();
    dialogs.Answers = {true, true};
    EXPECT_FALSE(cnv.Execute(pdf));
    ASSERT_EQ(dialogs.Count(Kind::Message), 1u);
    const std::string message = plat::ToUtf8(dialogs.Shown.back().text);
    // The message must carry the status code and say that the existing file and document are
    // unchanged.
    EXPECT_NE(message.find("500"), std::string::npos) << message;
    EXPECT_NE(message.find("unchanged"), std::string::npos) << message;
    EXPECT_EQ(PlainText(w), "kept document");
    EXPECT_EQ(ReadAll(dir / "report.v2.RTF"), before);
  }
}

TEST(Conversion, TheKeyDefaultsToTheProgramsOwnAndIsKeptPrivate) {
  fs::path dir = FreshDir("cnv-settings");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  // Reads the settings file; the checks below show it is written with the default key and
  // owner-only permissions.
  std::unique_ptr<app::IPdfConverter> c = app::CreatePdfConverter(w.ConfigFile(u"Settings.ini"));
  EXPECT_FALSE(c->UploadsFile());
  const std::string ini = ReadAll(w.ConfigFile(u"Settings.ini"));
  EXPECT_NE(ini.find("Key=" + plat::ToUtf8(app::kDefaultConversionKey)), std::string::npos);
  EXPECT_EQ(Mode(w.ConfigFile(u"Settings.ini")), fs::perms::owner_read | fs::perms::owner_write);
  // An online service without an address is a clear failure, not a request.
  UseOnlineService(w, "", "k");
  // An online service with an empty address still counts as uploading, but converting throws
  // before any request.
  c = app::CreatePdfConverter(w.ConfigFile(u"Settings.ini"));
  EXPECT_TRUE(c->UploadsFile());
  EXPECT_THROW(c->ConvertAndDownload(dir / "x.pdf", dir / "x.RTF", {}), plat::Exception);
  // Plain http to another machine would show the key: refused.
  WriteText(dir / "x.pdf", "%PDF-1.4");
  UseOnlineService(w, "http://192.0.2.7/convert", "k");
  c = app::CreatePdfConverter(w.ConfigFile(u"Settings.ini"));
  // Reaching FAIL would mean the request was sent; the exception must mention https, and no output
  // file may appear.
  try {
    c->ConvertAndDownload(dir / "x.pdf", dir / "x.RTF", {});
    FAIL() << "sent";
  } catch (const plat::Exception& e) {
    EXPECT_NE(e.Message().find(u"https"), plat::UString::npos);
  }
  EXPECT_FALSE(fs::exists(dir / "x.RTF"));
}

}  // namespace

namespace {

// Types text into the editor as keys would, spaces ending words.
void Type(richedit::TDvxRichEditor& ed, const std::u16string& text) {
  // Each character goes through InsertChar as a key press would, so the space after a word
  // triggers its correction.
  for (char16_t c : text) ed.InsertChar(c);
}

TEST(DocumentsTab, TypedWordsAreCorrected) {
  fs::path dir = FreshDir("spell");
  // The typed text is left unsaved: the close question gets the scripted answer.
  ScriptDialogs();
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  richedit::TDvxRichEditorSpellCheck& checker = w.DocumentsTab().RichEditorSpellCheck1();
  if (checker.Language() != "en_US") FAIL() << "no en_US dictionary (scripts/install-deps installs it)";
  richedit::TDvxRichEditor& ed = w.DocumentsTab().RichEditor1();
  // Both misspelled words are replaced as they are typed, and the rest of the sentence is kept.
  Type(ed, u"I wrote teh form of recieve ");
  EXPECT_EQ(PlainText(w).find("I wrote the form of receive "), 0u) << PlainText(w);

  struct Case {
    const char16_t* word;
    const char16_t* after;
    bool error;
  } cases[] = {{u"form", u"form", false},  // a correct word is never "corrected"
               {u"teh", u"the", false},
               {u"qxzqjvkw", u"qxzqjvkw", true}};  // nothing to offer: stays wrong
  for (const Case& c : cases) {
    plat::UString word = c.word;
    // The flag starts as the opposite of the expected result, so the check proves the call sets it
    // either way.
    bool error = !c.error;
    // Both arguments are in/out: the word may be replaced, and the flag says whether it stays an
    // error.
    w.DocumentsTab().RichEditor1CorrectWord(word, error);
    EXPECT_EQ(word, c.after) << plat::ToUtf8(c.word);
    EXPECT_EQ(error, c.error) << plat::ToUtf8(c.word);
  }
}

}  // namespace

namespace {

TEST(DocumentsTab, OpeningAPDFConvertsItThroughTheWindow) {
  if (!HasTool("pdftohtml")) FAIL() << "pdftohtml missing (scripts/install-deps installs it)";
  fs::path dir = FreshDir("open-pdf");
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  WriteThreePagePDF(dir / "three.pdf");
  auto& dialogs = ScriptDialogs();
  dialogs.Paths.push_back(dir / "three.pdf");
  // Opening a PDF shows the conversion window instead of loading the file directly.
  w.DocumentsTab().DCOpenBtnClick();
  app::TCnvPDF1& cnv = w.DocumentsTab().CnvPDF1();
  EXPECT_TRUE(cnv.isVisible());
  EXPECT_EQ(cnv.windowTitle().toStdString(), "Convert PDF to RTF");
  // The window converts once it is up, then closes.
  for (int i = 0; i < 200 && cnv.isVisible(); ++i) QTest::qWait(20);
  EXPECT_FALSE(cnv.isVisible());
  EXPECT_EQ(dialogs.Count(Kind::Message), 0u);
  EXPECT_NE(PlainText(w).find("Body line 338"), std::string::npos);
  // The document on screen is the converted one, in the RTF beside the PDF.
  EXPECT_EQ(plat::ToUtf8(w.CURR_EDITDOC), (dir / "three.RTF").string());
  EXPECT_EQ(w.Label1->text().toStdString(), (dir / "three.RTF").string());

  // Saved as .rtf afterwards: the converted document is written.
  auto& save = ScriptDialogs();
  save.Paths.push_back(dir / "again.rtf");
  w.DocumentsTab().DCSaveBtnClick();
  EXPECT_NE(ReadAll(dir / "again.rtf").find("Body line 338"), std::string::npos);
}

TEST(DocumentsTab, ToolBarsAndTheCorrectionPanel) {
  fs::path dir = FreshDir("bars");
  // The typed text is left unsaved: the close question gets the scripted answer.
  ScriptDialogs();
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  app::TDocumentsTab& tab = w.DocumentsTab();
  richedit::TDvxRichEditor& ed = tab.RichEditor1();
  // The edit bar shows exactly these five buttons.
  EXPECT_EQ(tab.DvxRichEditorEditToolBar1->Options(),
            richedit::etoCut | richedit::etoCopy | richedit::etoPaste | richedit::etoUndo | richedit::etoRedo);
  EXPECT_EQ(tab.DvxRichEditorEditToolBar1->RichEditor(), &ed);
  EXPECT_EQ(tab.DvxRichEditorFormatToolBar1->RichEditor(), &ed);
  EXPECT_EQ(tab.DvxRichEditorProofingToolBar1->SpellCheck(), &tab.RichEditorSpellCheck1());
  EXPECT_EQ(tab.RichEditorSpellCheckPanel1->RichEditor(), &ed);
  // The correction panel starts hidden within the documents tab page.
  EXPECT_FALSE(tab.RichEditorSpellCheckPanel1->isVisibleTo(w.TabDocuments));
  for (const char* caption : {"&Ignore", "I&gnore all", "&Add", "&Change", "C&hange all", "&Next", "&Previous"}) {
    bool found = false;
    // Captions are compared with their & mnemonic markers included.
    for (QPushButton* b : tab.RichEditorSpellCheckPanel1->findChildren<QPushButton*>()) found |= b->text() == caption;
    EXPECT_TRUE(found) << caption;
  }

  // The edit bar's paste is the editor's own paste.
  QGuiApplication::clipboard()->setText("pasted text");
  // UpdateState refreshes the paste button's enabled state after the clipboard changes; without it
  // the check below could see a stale state.
  tab.DvxRichEditorEditToolBar1->UpdateState();
  ASSERT_TRUE(tab.DvxRichEditorEditToolBar1->PasteButton()->isEnabled());
  tab.DvxRichEditorEditToolBar1->PasteButton()->trigger();
  EXPECT_NE(PlainText(w).find("pasted text"), std::string::npos) << PlainText(w);

  if (tab.RichEditorSpellCheck1().Language() != "en_US") FAIL() << "no en_US dictionary (scripts/install-deps installs it)";
  ed.Clear();
  ed.AddText(u"Some wrongg words");
  tab.DvxRichEditorProofingToolBar1->SpellCheckButton()->trigger();
  // Waits up to two seconds for the panel to appear; it may be shown after the trigger returns.
  for (int i = 0; i < 200 && !tab.RichEditorSpellCheckPanel1->isVisibleTo(w.TabDocuments); ++i) QTest::qWait(10);
  EXPECT_TRUE(tab.RichEditorSpellCheckPanel1->isVisibleTo(w.TabDocuments));
  EXPECT_EQ(plat::ToUtf8(tab.RichEditorSpellCheckPanel1->ErrorWord()), "wrongg");
  // The panel shows the first wrong word and offers "wrong" as its correction.
  EXPECT_EQ(plat::ToUtf8(tab.RichEditorSpellCheckPanel1->Correction()), "wrong");
  tab.DvxRichEditorProofingToolBar1->CancelButton()->trigger();
  EXPECT_FALSE(tab.RichEditorSpellCheckPanel1->isVisibleTo(w.TabDocuments));
}

TEST(DocumentsTab, TheDocumentCheckSelectsTheFirstError) {
  fs::path dir = FreshDir("spell-check");
  // The typed text is left unsaved: the close question gets the scripted answer.
  ScriptDialogs();
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  richedit::TDvxRichEditorSpellCheck& checker = w.DocumentsTab().RichEditorSpellCheck1();
  if (checker.Language() != "en_US") FAIL() << "no en_US dictionary (scripts/install-deps installs it)";
  richedit::TDvxRichEditor& ed = w.DocumentsTab().RichEditor1();
  ed.AddText(u"Good words then wrongg and more baadly spelled");
  // The check may finish after the call returns, so the test waits until a selection appears.
  checker.CheckDocument();
  for (int i = 0; i < 200 && plat::ToUtf8(ed.SelectedText()).empty(); ++i) QTest::qWait(10);
  EXPECT_EQ(plat::ToUtf8(ed.SelectedText()), "wrongg");
  // Both misspellings, "wrongg" and "baadly", are counted, while only the first is selected.
  EXPECT_EQ(ed.ErrorCount(), 2);
}

// Drags the slider of a scroll bar with the mouse until its top stands at
// the share given of the groove's length left for it.
void DragSliderTo(QScrollBar& bar, double share) {
  // Copies the bar's state into a style option, so the style works out the groove and slider
  // rectangles as they are drawn on screen.
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.orientation = bar.orientation();
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.sliderPosition = option.sliderValue = bar.value();
  option.singleStep = bar.singleStep();
  option.pageStep = bar.pageStep();
  option.subControls = QStyle::SC_All;
  const QRect groove = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
  const QRect slider = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
  // Maps the share onto the travel left for the slider. For example, a groove from 0 with height
  // 400 and a slider of 40 gives 0.5 * 360 = 180.
  const int top = groove.top() + static_cast<int>(share * (groove.height() - slider.height()));
  // Keeps x and moves y by the distance the slider's top must travel, so the grip is carried along
  // with the cursor.
  const QPoint from = slider.center(), to(from.x(), from.y() + top - slider.top());
  QTest::mousePress(&bar, Qt::LeftButton, {}, from);
  // Eight steps, so the bar sees a real drag and not a jump.
  for (int k = 1; k <= 8; ++k) QTest::mouseMove(&bar, from + (to - from) * k / 8);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, to);
  // Processes the pending events so the scrolling and repainting are done before the caller checks
  // them.
  Settle();
}

// The pixels of an image darker than mid grey: the text drawn on it.
int InkedPixels(const QImage& image) {
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 128;
  return inked;
}

// A long document scrolled down with its scroll bar, then another opened
// in its place: the new one is drawn from its start (a short one) or within
// its length (one longer than the view), and the view shows text.
TEST(DocumentsTab, ADocumentOpenedAfterALongOneScrolledDownIsDrawn) {
  fs::path dir = FreshDir("open-after-long");
  // Writes count lines of identical length, each a paragraph, with its index at the start.
  auto paragraphs = [&](const char* name, int count) {
    std::ofstream out(dir / name, std::ios::binary);
    for (int i = 0; i < count; ++i)
      out << "P" << i << " alpha beta gamma delta epsilon zeta theta kappa sigma omega river stone paper garden "
          << "window alpha beta gamma delta.\n";
  };
  paragraphs("long.txt", 9000);
  paragraphs("medium.txt", 200);
  const fs::path lists = fs::path(DVX_SOURCE_DIR) / "tests" / "data" / "richedit" / "documents" / "doc_lists.rtf";
  TProgramRun run(Portable(dir / "home"));
  app::TDravix1& w = run.Main();
  // Makes the documents tab current, so the editor is visible and grab() draws real content.
  w.TabControl1->setCurrentWidget(w.TabDocuments);
  app::TDocumentsTab& tab = w.DocumentsTab();
  richedit::TDvxRichEditor& ed = tab.RichEditor1();
  // The test asserts the main window's editor widget is a TRichEditorWidget, which it needs for
  // its scroll bar and viewport.
  auto* widget = dynamic_cast<richedit::TRichEditorWidget*>(w.RichEditor1().Widget());
  ASSERT_NE(widget, nullptr);
  auto open = [&](const fs::path& file) {
    auto& dialogs = ScriptDialogs();
    dialogs.Paths.push_back(file);
    // Opens through a press on the real button, then settles so loading and drawing are complete
    // before the path is checked.
    EXPECT_TRUE(PressAsUser(tab.DCOpenBtn));
    Settle();
    EXPECT_EQ(plat::ToUtf8(w.CURR_EDITDOC), file.string());
  };
  struct Case {
    fs::path next;
    double share;  // of the scroll bar's length, before the next is opened
  } cases[] = {{lists, 0.4}, {dir / "medium.txt", 0.4}, {dir / "medium.txt", 0.95}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next.filename().string() + " after " + std::to_string(c.share));
    open(dir / "long.txt");
    QScrollBar& bar = *widget->verticalScrollBar();
    DragSliderTo(bar, c.share);
    // The drag must land within 0.05 of the requested share of the bar's range.
    ASSERT_NEAR(static_cast<double>(bar.value()) / bar.maximum(), c.share, 0.05);
    // More than 500 dark pixels shows the long document really was drawn before the switch.
    ASSERT_GT(InkedPixels(widget->viewport()->grab().toImage()), 500) << "the long document is drawn";
    open(c.next);
    // The view's top must lie within the new document's scroll range and match the scroll bar's
    // value, so the view and the bar agree after the switch.
    const int top = ed.Scroller().TopLeft().Y;
    EXPECT_LE(top, std::max(0, bar.maximum())) << "the view lies past the document's end";
    EXPECT_EQ(top, bar.value());
    EXPECT_GT(InkedPixels(widget->viewport()->grab().toImage()), 500) << "the page is blank";
  }
}

}  // namespace
