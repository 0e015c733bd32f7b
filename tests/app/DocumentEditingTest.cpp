// Writing on the documents tab as a user does, through the editor widget,
// its tool bars and its context menu, with the real en_US dictionary: what
// the correction makes of typed words and where it leaves the caret, the
// menu's Clear, and the tool bars' state after an edit.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/DocumentEditor.h"
#include "app/DocumentsTab.h"
#include "app/DrawingsTab.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/DvxRichEditorProofing.h"
#include "richedit/DvxRichEditorSpellCheck.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "richedit/RichEditorWidget.h"
#include "support/Office.h"

namespace {

using namespace apptest;
using Kind = plat::TScriptedDialogService::TShown::Kind;
using richedit::TBulletElement;
using richedit::TBulletEnd;
using richedit::TBulletStart;
using richedit::TDvxRichEditor;
using richedit::TLineBreakElement;
using richedit::TTextElement;

// The main window with its editor widget focused, as after a click into it.
class EditorWindow {
 public:
  explicit EditorWindow(const std::string& tag) : dir_(FreshDir(tag)), run_(Portable(dir_ / "home")) {
    ScriptDialogs();
    Main().TabControl1->setCurrentWidget(Main().TabDocuments);
    widget_ = dynamic_cast<richedit::TRichEditorWidget*>(Main().RichEditor1().Widget());
    Settle();
    QApplication::setActiveWindow(&Main());
    widget_->setFocus();
    Settle();
  }
  ~EditorWindow() { Editor().Modified = false; }

  app::TDravix1& Main() { return run_.Main(); }
  app::TDocumentsTab& Tab() { return Main().DocumentsTab(); }
  TDvxRichEditor& Editor() { return Tab().RichEditor1(); }
  richedit::TRichEditorWidget& Widget() { return *widget_; }
  const fs::path& Dir() const { return dir_; }
  bool HasDictionary() { return Tab().RichEditorSpellCheck1().Language() == "en_US"; }

  // Keys as the keyboard sends them; "\r" is Return, an arrow to the left
  // the Left key.
  void Type(std::u16string_view text) {
    for (char16_t c : text) {
      if (c == u'\r') QTest::keyClick(widget_, Qt::Key_Return);
      else if (c == u'\u2190') QTest::keyClick(widget_, Qt::Key_Left);
      else QTest::keyClick(widget_, static_cast<char>(c));
    }
  }
  // A key, then what it set going (the caret is placed by painting).
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget_, key, modifiers);
    Settle();
  }

  std::string Text() { return plat::ToUtf8(Editor().PlainText()); }

  // A tool bar button pressed where it stands.
  ::testing::AssertionResult Press(QToolBar* bar, QAction* action) {
    auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
    if (!button) return ::testing::AssertionFailure() << action->text().toStdString() << " has no button";
    return PressAsUser(button);
  }
  richedit::TDvxRichEditorFormatToolBar& FormatBar() { return *Tab().DvxRichEditorFormatToolBar1; }
  richedit::TDvxRichEditorEditToolBar& EditBar() { return *Tab().DvxRichEditorEditToolBar1; }

 private:
  fs::path dir_;
  TProgramRun run_;
  richedit::TRichEditorWidget* widget_ = nullptr;
};

// How the document stands as paragraphs and list items: each paragraph or
// item's text, with "* " before an item of a list.
std::vector<std::string> Paragraphs(const TDvxRichEditor& ed) {
  std::vector<std::string> out;
  std::string current;
  bool inList = false, open = false;
  auto close = [&] {
    if (open) out.push_back(current);
    current.clear();
    open = false;
  };
  for (const auto& e : ed.Elements()) {
    if (dynamic_cast<const TBulletStart*>(e.get())) {
      close();
      inList = true;
    } else if (dynamic_cast<const TBulletEnd*>(e.get())) {
      close();
      inList = false;
    } else if (dynamic_cast<const TBulletElement*>(e.get())) {
      close();
      current = "* ";
      open = true;
    } else if (dynamic_cast<const TLineBreakElement*>(e.get())) {
      close();
    } else if (auto* t = dynamic_cast<const TTextElement*>(e.get())) {
      if (!open && inList) current = "? ";  // text in a list outside any item
      open = true;
      current += plat::ToUtf8(t->Text);
    }
  }
  close();
  return out;
}

// The distinct indents of the document's runs.
std::set<int32_t> RunIndents(const TDvxRichEditor& ed) {
  std::set<int32_t> out;
  for (const auto& e : ed.Elements())
    if (dynamic_cast<const TTextElement*>(e.get())) out.insert(e->Indent);
  return out;
}

enum class Start {
  Empty,            // a new document
  Bulleted,         // the bullet button pressed first
  Indented,         // "one " typed, then the increase-indent button pressed
  BeforeParagraph,  // at the end of "first", a paragraph "second" below it
};

TEST(DocumentTyping, TypedWordsAndTheirCorrections) {
  struct Case {
    const char* name;
    Start start;
    const char16_t* typed;
    std::vector<std::string> paragraphs;  // as Paragraphs gives them
  } cases[] = {
      {"words with digits stay as typed", Start::Empty, u"Plain: file2 item3 mp3 v2 H2O A4 paper. ",
       {"Plain: file2 item3 mp3 v2 H2O A4 paper. "}},
      {"a misspelt word becomes the first suggestion", Start::Empty, u"teh ", {"the "}},
      {"a name unknown to the dictionary is corrected too", Start::Empty, u"Dravix ", {"Dravidian "}},
      {"a digit after a misspelling keeps the word", Start::Empty, u"teh2 and teh ", {"teh2 and the "}},
      {"a correction in a list item keeps the item whole", Start::Bulleted, u"one teh two three",
       {"* one the two three"}},
      {"Return after it starts the next item", Start::Bulleted, u"one teh two\rfour", {"* one the two", "* four"}},
      {"a correction in an indented paragraph keeps it whole", Start::Indented, u"teh two three",
       {"one the two three"}},
      {"a correction before the next paragraph stays on its line", Start::BeforeParagraph, u" teh more",
       {"first the more", "second"}},
      {"Return inside a misspelt word corrects it and goes on below", Start::Empty, u"tehtwo\u2190\u2190\u2190\rmore",
       {"the", "moretwo"}},
      {"a shorter correction keeps the caret after the space", Start::Empty, u"helllo world ", {"hello world "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorWindow w("typing");
    if (!w.HasDictionary()) GTEST_SKIP() << "no en_US dictionary";
    switch (c.start) {
      case Start::Empty: break;
      case Start::Bulleted: ASSERT_TRUE(PressAsUser(w.FormatBar().BulletPicker())); break;
      case Start::Indented:
        w.Type(u"one ");
        ASSERT_TRUE(w.Press(&w.FormatBar(), w.FormatBar().Indent()));
        break;
      case Start::BeforeParagraph:
        w.Type(u"first\rsecond");
        w.Key(Qt::Key_Home, Qt::ControlModifier);
        w.Key(Qt::Key_End);
        break;
    }
    w.Widget().setFocus();
    w.Type(c.typed);
    EXPECT_EQ(Paragraphs(w.Editor()), c.paragraphs);
    if (c.start == Start::Indented) {
      EXPECT_EQ(RunIndents(w.Editor()).size(), 1u);
      EXPECT_GT(*RunIndents(w.Editor()).begin(), 0);
    }
  }
}

// The list item with the corrected word, saved as RTF: one paragraph for
// the item, as LibreOffice reads it too.
TEST(DocumentTyping, ACorrectedListItemIsSavedAsOneParagraph) {
  EditorWindow w("list-rtf");
  if (!w.HasDictionary()) GTEST_SKIP() << "no en_US dictionary";
  ASSERT_TRUE(PressAsUser(w.FormatBar().BulletPicker()));
  w.Widget().setFocus();
  w.Type(u"one teh two three");
  ScriptDialogs().Paths.push_back(w.Dir() / "list.rtf");
  w.Tab().DCSaveBtnClick();
  const std::string rtf = ReadAll(w.Dir() / "list.rtf");
  const size_t one = rtf.find("one"), three = rtf.find("three");
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(three, std::string::npos);
  EXPECT_EQ(rtf.substr(one, three - one).find("\\par"), std::string::npos) << rtf;

  const std::string office = testsupport::OfficeHeadless(w.Dir() / "profile");
  const std::string convert = office + " --convert-to txt:Text --outdir '" + w.Dir().string() + "' '" +
                              (w.Dir() / "list.rtf").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  std::string text = ReadAll(w.Dir() / "list.txt");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // One line: the item's label, then its whole text.
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_NE(text.find("one the two three"), std::string::npos) << text;
}

// Runs the action while a timer hands the popup menu the action opens to
// use (which closes it or leaves it to be closed); false when no menu came.
bool WithPopup(const std::function<void(QMenu&)>& use, const std::function<void()>& action) {
  bool came = false;
  QTimer timer;
  timer.setInterval(10);
  int ticks = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (++ticks > 500) timer.stop();
      return;
    }
    timer.stop();
    came = true;
    use(*menu);
    if (menu->isVisible()) menu->close();
  });
  timer.start();
  action();
  timer.stop();
  return came;
}

// Runs the action while a timer picks the caption from the popup menu the
// action opens; false when no menu came or it had no such entry.
bool WithPopupChoice(const QString& caption, const std::function<void()>& action) {
  bool chosen = false;
  WithPopup(
      [&](QMenu& menu) {
        for (QAction* a : menu.actions()) {
          if (a->text() != caption || !a->isEnabled()) continue;
          menu.setActiveAction(a);
          QTest::keyClick(&menu, Qt::Key_Return);
          chosen = true;
          return;
        }
      },
      action);
  return chosen;
}

TEST(DocumentClear, TheMenusClearIsUndoneAndAsksOnClose) {
  EditorWindow w("clear");
  w.Type(u"keep this text");
  QWidget* viewport = w.Widget().viewport();
  const QPoint at = viewport->rect().center();
  ASSERT_TRUE(WithPopupChoice("Clear", [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
  }));
  EXPECT_EQ(w.Text(), "");
  EXPECT_TRUE(w.Editor().Modified);
  EXPECT_TRUE(w.EditBar().UndoButton()->isEnabled());

  ASSERT_TRUE(w.Press(&w.EditBar(), w.EditBar().UndoButton()));
  EXPECT_EQ(w.Text(), "keep this text");
  EXPECT_TRUE(w.EditBar().RedoButton()->isEnabled());
  ASSERT_TRUE(w.Press(&w.EditBar(), w.EditBar().RedoButton()));
  EXPECT_EQ(w.Text(), "");
  EXPECT_TRUE(w.Editor().Modified);

  // Closing asks once whether to save; No lets the window close.
  auto& dialogs = ScriptDialogs();
  dialogs.Choices.push_back(plat::TMsgDlgResult::mrNo);
  EXPECT_TRUE(w.Main().close());
  EXPECT_EQ(dialogs.Count(Kind::Question), 1u);
}

TEST(DocumentToolBars, AFormatShortcutAndTypingRefreshTheBars) {
  EditorWindow w("bars");
  QAction* bold = w.FormatBar().Bold();
  QAction* undo = w.EditBar().UndoButton();
  EXPECT_FALSE(undo->isEnabled());
  w.Type(u"a");
  EXPECT_TRUE(undo->isEnabled()) << "typing made Undo possible";

  // A document as loaded: nothing to undo.
  w.Editor().Modified = false;
  std::ofstream(w.Dir() / "hello.txt") << "hello world";
  w.Tab().OpenDocument(plat::FromUtf8((w.Dir() / "hello.txt").string()));
  w.Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_FALSE(bold->isChecked());
  EXPECT_FALSE(undo->isEnabled());

  // Ctrl+B on the selection: the text turns bold, which Undo takes back.
  w.Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_TRUE(w.Editor().IsSelectionBold());
  EXPECT_TRUE(bold->isChecked());
  EXPECT_TRUE(undo->isEnabled());
  w.Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(w.Editor().IsSelectionBold());
  EXPECT_FALSE(bold->isChecked());
  EXPECT_TRUE(w.EditBar().RedoButton()->isEnabled());

  // Ctrl+B with nothing selected: the next character typed is bold.
  w.Key(Qt::Key_End, Qt::ControlModifier);
  w.Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_TRUE(bold->isChecked());
  w.Type(u"x");
  EXPECT_TRUE(bold->isChecked());
  const TTextElement* last = nullptr;
  for (const auto& e : w.Editor().Elements())
    if (auto* t = dynamic_cast<const TTextElement*>(e.get()); t && t->Text == u"x") last = t;
  ASSERT_NE(last, nullptr) << "the typed x in a run of its own";
  EXPECT_EQ(plat::ToUtf8(last->Text), "x");
  EXPECT_TRUE(richedit::HasStyle(last->Font.Style, richedit::TFontStyles::fsBold));
  EXPECT_EQ(w.Text(), "hello worldx\r\n");
  // Once more: bold off for what follows.
  w.Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_FALSE(bold->isChecked());
}

// The pictures of the document.
int Pictures(const TDvxRichEditor& ed) {
  int n = 0;
  for (const auto& e : ed.Elements()) n += dynamic_cast<const richedit::TPictureElement*>(e.get()) != nullptr;
  return n;
}

// Chooses an entry of a tool bar's list as the user does.
void ChooseEntry(QComboBox& combo, int index) {
  combo.setCurrentIndex(index);
  emit combo.activated(index);
}

// Each command of the format bar (and the bold shortcut) on the whole text
// of a saved document is a change: opening another file asks first, and
// closing asks to save, which writes the change into the document's file.
TEST(DocumentFormatting, EveryFormatCommandCountsAsAChange) {
  using Command = std::function<void(EditorWindow&)>;
  auto press = [](QAction* (richedit::TDvxRichEditorFormatToolBar::*button)() const) -> Command {
    return [button](EditorWindow& w) { ASSERT_TRUE(w.Press(&w.FormatBar(), (w.FormatBar().*button)())); };
  };
  struct Case {
    const char* name;
    Command command;
  } cases[] = {
      {"Ctrl+B", [](EditorWindow& w) { w.Key(Qt::Key_B, Qt::ControlModifier); }},
      {"Bold", press(&richedit::TDvxRichEditorFormatToolBar::Bold)},
      {"Italic", press(&richedit::TDvxRichEditorFormatToolBar::Italic)},
      {"Underline", press(&richedit::TDvxRichEditorFormatToolBar::Underline)},
      {"Strikeout", press(&richedit::TDvxRichEditorFormatToolBar::Strikeout)},
      {"Center", press(&richedit::TDvxRichEditorFormatToolBar::AlignCenterButton)},
      {"Right", press(&richedit::TDvxRichEditorFormatToolBar::AlignRightButton)},
      {"font name",
       [](EditorWindow& w) {
         QComboBox& names = *w.FormatBar().FontNamePicker();
         const int other = names.currentIndex() == 0 ? 1 : 0;
         ASSERT_GT(names.count(), 1);
         ChooseEntry(names, other);
       }},
      {"font size", [](EditorWindow& w) { ChooseEntry(*w.FormatBar().FontSizePicker(), w.FormatBar().FontSizePicker()->findText("36")); }},
      {"text colour", [](EditorWindow& w) { w.FormatBar().TextColorPicker()->Choose(5); }},
      {"background colour", [](EditorWindow& w) { w.FormatBar().BackgroundColorPicker()->Choose(7); }},
      {"Increase indent", press(&richedit::TDvxRichEditorFormatToolBar::Indent)},
      {"Bullets", [](EditorWindow& w) { ASSERT_TRUE(PressAsUser(w.FormatBar().BulletPicker())); }},
      {"Numbering", press(&richedit::TDvxRichEditorFormatToolBar::Numbering)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorWindow w("format");
    w.Type(u"hello world");
    const fs::path file = w.Dir() / "fmt.rtf";
    ScriptDialogs().Paths.push_back(file);
    w.Tab().DCSaveBtnClick();
    ASSERT_FALSE(w.Editor().Modified);
    const std::string plain = ReadAll(file);
    w.Widget().setFocus();
    w.Key(Qt::Key_A, Qt::ControlModifier);
    c.command(w);
    Settle();
    EXPECT_TRUE(w.Editor().Modified);

    // Opening another file asks before the change is dropped; No keeps it.
    std::ofstream(w.Dir() / "other.txt") << "other";
    auto& asked = ScriptDialogs();
    w.Tab().OpenDocument(plat::FromUtf8((w.Dir() / "other.txt").string()));
    EXPECT_EQ(asked.Count(Kind::Question), 1u);
    EXPECT_EQ(w.Text().find("other"), std::string::npos);
    EXPECT_NE(w.Text().find("hello world"), std::string::npos);

    // Closing asks to save; Yes writes the change over the document's file.
    auto& dialogs = AcceptProposedNames();
    dialogs.Choices.push_back(plat::TMsgDlgResult::mrYes);
    EXPECT_TRUE(w.Main().close());
    EXPECT_EQ(dialogs.Count(Kind::Question), 1u);
    ASSERT_EQ(dialogs.Count(Kind::SaveFile), 1u);
    EXPECT_EQ(plat::ToUtf8(dialogs.FileRequests.back().FileName), file.string());
    EXPECT_NE(ReadAll(file), plain) << "the change reached the file";
  }
}

// A picture put in through the tool bar is an undo step of its own, and it
// drops what was left to redo before it.
TEST(DocumentPictures, AnInsertedPictureIsUndoneAndRedone) {
  EditorWindow w("picture-undo");
  const fs::path png = w.Dir() / "dot.png";
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(QString::fromStdString(png.string())));
  w.Type(u"abc");
  w.Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w.Text(), "");
  ScriptDialogs().Paths.push_back(png);
  ASSERT_TRUE(w.Press(&w.FormatBar(), w.FormatBar().Image()));
  ASSERT_EQ(Pictures(w.Editor()), 1);
  EXPECT_TRUE(w.Editor().Modified);
  EXPECT_FALSE(w.EditBar().RedoButton()->isEnabled()) << "the typed text is no longer to redo";

  struct Step {
    Qt::Key key;
    int pictures;
  } steps[] = {
      {Qt::Key_Y, 1},  // nothing to redo: the picture stays
      {Qt::Key_Z, 0},  // Undo takes the picture out
      {Qt::Key_Y, 1},  // Redo brings it back
  };
  for (const Step& s : steps) {
    w.Widget().setFocus();
    w.Key(s.key, Qt::ControlModifier);
    EXPECT_EQ(Pictures(w.Editor()), s.pictures) << (s.key == Qt::Key_Z ? "after Ctrl+Z" : "after Ctrl+Y");
    EXPECT_EQ(plat::ToUtf8(w.Editor().PlainText()).find("abc"), std::string::npos);
  }
}

// The leftmost pixel of the band, from x on, that differs from the
// background (the commonest colour of the band), or -1.
int LeftmostInk(const QImage& shot, int top, int height, int from) {
  std::map<QRgb, int> counts;
  const int bottom = std::min(shot.height(), top + height);
  for (int y = std::max(0, top); y < bottom; ++y)
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y)];
  if (counts.empty()) return -1;
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  for (int x = std::max(0, from); x < shot.width(); ++x)
    for (int y = std::max(0, top); y < bottom; ++y)
      if (shot.pixel(x, y) != background) return x;
  return -1;
}

const TTextElement* RunWithText(const TDvxRichEditor& ed, std::u16string_view text) {
  for (const auto& e : ed.Elements())
    if (auto* t = dynamic_cast<const TTextElement*>(e.get()); t && t->Text == text) return t;
  return nullptr;
}

// A paragraph after a list, indented with the tool bar: its text is drawn
// where its indent says, also after the RTF file is read back.
TEST(DocumentIndent, AParagraphAfterAListIsDrawnAtItsIndent) {
  EditorWindow w("indent-after-list");
  ASSERT_TRUE(PressAsUser(w.FormatBar().BulletPicker()));
  w.Widget().setFocus();
  w.Type(u"item\r\rafter");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.Press(&w.FormatBar(), w.FormatBar().Indent()));
  ASSERT_EQ(Paragraphs(w.Editor()), (std::vector<std::string>{"* item", "after"}));
  const fs::path file = w.Dir() / "after-list.rtf";
  ScriptDialogs().Paths.push_back(file);
  w.Tab().DCSaveBtnClick();
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "read back from RTF" : "as typed");
    if (reopened) w.Tab().OpenDocument(plat::FromUtf8(file.string()));
    w.Widget().viewport()->update();
    Settle();
    const QImage shot = w.Widget().viewport()->grab().toImage();
    const TTextElement* after = RunWithText(w.Editor(), u"after");
    ASSERT_NE(after, nullptr);
    EXPECT_GE(after->Indent, 300);
    const plat::TPoint at = w.Editor().ElementXY(after);
    const int left = LeftmostInk(shot, at.Y, std::max(4, static_cast<int>(after->LH)), w.Editor().LeftOffset());
    const int expected = w.Editor().LeftOffset() + after->Indent;
    EXPECT_GE(left, expected - 1);
    EXPECT_LE(left, expected + 4);
  }
}

// Labels of a list numbered in roman numerals, as another program writes
// them into RTF: every label is drawn wholly left of its item's text.
TEST(DocumentLists, RomanLabelsTakeTheRoomTheyNeed) {
  EditorWindow w("roman-labels");
  const fs::path file = w.Dir() / "roman.rtf";
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs28\n";
  const char* labels[] = {"(I)", "(II)", "(III)", "(IV)"};
  for (const char* label : labels)
    rtf += std::string("\\pard\\li720\\fi-360{\\listtext ") + label + "\\tab}Item\\par\n";
  rtf += "\\pard Done\\par}";
  std::ofstream(file) << rtf;
  w.Tab().OpenDocument(plat::FromUtf8(file.string()));
  ASSERT_EQ(Paragraphs(w.Editor()), (std::vector<std::string>{"* Item", "* Item", "* Item", "* Item", "Done"}));

  // Drawn with the items' text in the background colour: what is left of
  // each line is its label.
  for (const auto& e : w.Editor().Elements())
    if (dynamic_cast<const TTextElement*>(e.get())) e->TextColor = 0xFFFFFFFFu;
  w.Editor().RepaintWhole();
  Settle();
  const QImage shot = w.Widget().viewport()->grab().toImage();
  int items = 0;
  const int margin = w.Editor().LeftOffset();
  for (const auto& e : w.Editor().Elements()) {
    auto* t = dynamic_cast<const TTextElement*>(e.get());
    if (!t || t->Text != u"Item") continue;
    ++items;
    SCOPED_TRACE(labels[items - 1]);
    const plat::TPoint at = w.Editor().ElementXY(t);
    const int top = at.Y, height = std::max(4, static_cast<int>(t->LH));
    // The label's ink: from the margin up to the text, and none past the
    // text's start (where the hidden text stands).
    const int left = LeftmostInk(shot, top, height, margin);
    ASSERT_GE(left, 0) << "no label drawn";
    EXPECT_LT(left, at.X) << "the label stands in the text";
    const QImage past = shot.copy(at.X, top, 40, height);
    EXPECT_EQ(LeftmostInk(past, 0, height, 0), -1) << "the label reaches into the text at " << at.X;
    // And its first letter is whole: nothing of it is cut at the margin.
    EXPECT_GT(left, margin) << "the label starts at the margin, cut";
  }
  EXPECT_EQ(items, 4);
  for (const auto& e : w.Editor().Elements())
    if (dynamic_cast<const TTextElement*>(e.get())) e->TextColor = 0xFF000000u;
}

// At 1024 pixels the format bar cannot show all its buttons: its overflow
// menu offers every one it hides, the bullet picker with its choices.
TEST(DocumentToolBars, TheOverflowMenuHoldsEveryHiddenButton) {
  EditorWindow w("overflow");
  w.Main().resize(1024, 700);
  Settle();
  richedit::TDvxRichEditorFormatToolBar& bar = w.FormatBar();
  auto* more = bar.findChild<QToolButton*>("qt_toolbar_ext_button");
  ASSERT_NE(more, nullptr);
  ASSERT_TRUE(more->isVisible()) << "the bar fits at 1024 pixels";
  std::vector<QAction*> hidden;
  for (QAction* a : bar.actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    QWidget* shown = bar.widgetForAction(a);
    if (shown && !shown->isVisible()) hidden.push_back(a);
  }
  ASSERT_FALSE(hidden.empty());
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), bar.ControlAction(richedit::ftoBullets)), hidden.end())
      << "Bullets stands on the bar at 1024 pixels";

  std::set<std::string> offered;
  bool chosen = false;
  ASSERT_TRUE(WithPopup(
      [&](QMenu& menu) {
        for (QAction* a : menu.actions()) {
          offered.insert(a->text().toStdString());
          if (a->menu() && a->text() == "Change Bullet Type" && !a->menu()->actions().isEmpty()) {
            a->menu()->actions().front()->trigger();  // "Circle"
            chosen = true;
          }
        }
      },
      [&] { QTest::mouseClick(more, Qt::LeftButton); }));
  for (QAction* a : hidden) EXPECT_TRUE(offered.count(a->text().toStdString())) << a->text().toStdString();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(Paragraphs(w.Editor()).size(), 1u);
  EXPECT_TRUE(std::any_of(w.Editor().Elements().begin(), w.Editor().Elements().end(),
                          [](const auto& e) { return dynamic_cast<const TBulletElement*>(e.get()) != nullptr; }));
}

// The correction panel shows the word of the document it checked; opening
// another document leaves it empty.
TEST(DocumentSpelling, OpeningADocumentEmptiesTheCorrectionPanel) {
  EditorWindow w("spell-panel");
  if (!w.HasDictionary()) GTEST_SKIP() << "no en_US dictionary";
  w.Editor().InsertText(u"helo");
  w.Editor().Modified = false;
  w.Key(Qt::Key_A, Qt::ControlModifier);
  richedit::TDvxRichEditorSpellCheckPanel& panel = *w.Tab().RichEditorSpellCheckPanel1;
  panel.Refresh();
  panel.show();
  ASSERT_EQ(plat::ToUtf8(panel.ErrorWord()), "helo");
  ASSERT_GT(panel.SuggestionList()->count(), 0);
  std::ofstream(w.Dir() / "next.txt") << "another text";
  w.Tab().OpenDocument(plat::FromUtf8((w.Dir() / "next.txt").string()));
  EXPECT_EQ(w.Text().find("helo"), std::string::npos);
  EXPECT_EQ(plat::ToUtf8(panel.ErrorWord()), "");
  EXPECT_EQ(panel.SuggestionList()->count(), 0);
  EXPECT_TRUE(panel.CorrectionEdit()->text().isEmpty());
}

// The document as its reader sees it: the text of the runs, "[picture]"
// for a picture and "|" for a line break.
std::string Reading(const TDvxRichEditor& ed) {
  std::string out;
  for (const auto& e : ed.Elements()) {
    if (dynamic_cast<const richedit::TPictureElement*>(e.get())) out += "[picture]";
    else if (dynamic_cast<const TLineBreakElement*>(e.get())) out += "|";
    else if (auto* t = dynamic_cast<const TTextElement*>(e.get())) out += plat::ToUtf8(t->Text);
  }
  return out;
}

// The ways a user puts a picture into the document.
enum class PictureFrom { ToolBar, DrawingsAdd, PastedByKey, PastedByButton };

const char* Name(PictureFrom from) {
  switch (from) {
    case PictureFrom::ToolBar: return "the tool bar's picture button";
    case PictureFrom::DrawingsAdd: return "Drawings' Add";
    case PictureFrom::PastedByKey: return "a PNG pasted with Ctrl+V";
    case PictureFrom::PastedByButton: return "a PNG pasted with the Paste button";
  }
  return "";
}

// A small picture in a file of the window's folder, the same on the clipboard.
fs::path PictureFile(EditorWindow& w) {
  const fs::path png = w.Dir() / "dot.png";
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  EXPECT_TRUE(image.save(QString::fromStdString(png.string())));
  return png;
}

void InsertPicture(EditorWindow& w, PictureFrom from) {
  const fs::path png = PictureFile(w);
  switch (from) {
    case PictureFrom::ToolBar:
      ScriptDialogs().Paths.push_back(png);
      ASSERT_TRUE(w.Press(&w.FormatBar(), w.FormatBar().Image()));
      break;
    case PictureFrom::DrawingsAdd: {
      app::TDravix1& m = w.Main();
      m.TabControl1->setCurrentWidget(m.TabDrawings);
      m.DrawingsTab->OpenPicture(png);
      ASSERT_TRUE(PressAsUser(m.DrawingsTab->DAddBtn));
      ASSERT_EQ(m.TabControl1->currentWidget(), m.TabDocuments);
      break;
    }
    case PictureFrom::PastedByKey:
    case PictureFrom::PastedByButton: {
      auto* data = new QMimeData;
      data->setData("image/png", QByteArray::fromStdString(ReadAll(png)));
      QGuiApplication::clipboard()->setMimeData(data);
      if (from == PictureFrom::PastedByKey) w.Key(Qt::Key_V, Qt::ControlModifier);
      else ASSERT_TRUE(w.Press(&w.EditBar(), w.EditBar().PasteButton()));
      break;
    }
  }
  Settle();
  w.Widget().setFocus();
  Settle();
}

// Text typed after a picture is put in follows the picture, Return starts
// the line after it, and Ctrl+End reaches past a picture that ends the
// document: after any insert the caret stands after the picture.
TEST(DocumentPictures, WhatIsTypedAfterAnInsertedPictureFollowsIt) {
  struct Case {
    PictureFrom from;
    const char16_t* after;  // typed after the insert; "\r" is Return
    std::string reading;    // how the document starts then
  } cases[] = {
      {PictureFrom::ToolBar, u"ZZZ", "AAA [picture]ZZZ"},
      {PictureFrom::DrawingsAdd, u"ZZZ", "AAA [picture]ZZZ"},
      {PictureFrom::PastedByKey, u"ZZZ", "AAA [picture]ZZZ"},
      {PictureFrom::PastedByButton, u"ZZZ", "AAA [picture]ZZZ"},
      {PictureFrom::ToolBar, u"\rB", "AAA [picture]|B"},
      {PictureFrom::DrawingsAdd, u"\rB", "AAA [picture]|B"},
      {PictureFrom::PastedByKey, u"\rB", "AAA [picture]|B"},
      {PictureFrom::PastedByButton, u"\rB", "AAA [picture]|B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.from)) + ", then " + plat::ToUtf8(c.after));
    EditorWindow w("picture-caret");
    w.Type(u"AAA ");
    InsertPicture(w, c.from);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Pictures(w.Editor()), 1);
    w.Type(c.after);
    EXPECT_EQ(Reading(w.Editor()).substr(0, c.reading.size()), c.reading) << Reading(w.Editor());
  }

  // A document that ends with a picture: Ctrl+End goes past it, from the
  // start and from the text before it.
  for (const Qt::Key before : {Qt::Key_Home, Qt::Key_Left}) {
    SCOPED_TRACE(before == Qt::Key_Home ? "from the start" : "from before the picture");
    EditorWindow w("picture-end");
    w.Type(u"AAA ");
    InsertPicture(w, PictureFrom::ToolBar);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Reading(w.Editor()), "AAA [picture]");
    w.Key(before, before == Qt::Key_Home ? Qt::ControlModifier : Qt::NoModifier);
    w.Key(Qt::Key_End, Qt::ControlModifier);
    w.Type(u"Z");
    EXPECT_EQ(Reading(w.Editor()), "AAA [picture]Z");
  }
}

// A picture put in, then text typed after it: Undo takes the text back
// first, and the picture with the next Undo, whichever way it came in.
TEST(DocumentPictures, TextTypedAfterAPictureIsUndoneOnItsOwn) {
  for (const PictureFrom from :
       {PictureFrom::ToolBar, PictureFrom::DrawingsAdd, PictureFrom::PastedByKey, PictureFrom::PastedByButton}) {
    SCOPED_TRACE(Name(from));
    EditorWindow w("picture-then-text");
    w.Type(u"AAA ");
    InsertPicture(w, from);
    if (HasFatalFailure()) return;
    w.Type(u"ZZZ");
    ASSERT_EQ(Reading(w.Editor()).substr(0, 16), "AAA [picture]ZZZ");
    struct Step {
      int pictures;
      bool typed;  // ZZZ
    } steps[] = {{1, false}, {0, false}};
    for (const Step& s : steps) {
      w.Widget().setFocus();
      w.Key(Qt::Key_Z, Qt::ControlModifier);
      const std::string now = Reading(w.Editor());
      EXPECT_EQ(Pictures(w.Editor()), s.pictures) << now;
      EXPECT_EQ(now.find("ZZZ") != std::string::npos, s.typed) << now;
      EXPECT_EQ(now.substr(0, 4), "AAA ") << now;
    }
  }
}

// Undo, Redo and Undo again, by keys and by the edit bar's buttons: each
// press takes one step, also the Undo right after a Redo.
TEST(DocumentUndo, EachUndoAfterARedoTakesAStepBack) {
  struct Step {
    char press;  // 'z' Undo, 'y' Redo; a letter in upper case types it
    std::string text;
  };
  struct Case {
    const char* name;
    bool buttons;
    std::vector<Step> steps;
  } cases[] = {
      {"keys", false, {{'A', "A"}, {'z', ""}, {'y', "A"}, {'z', ""}, {'y', "A"}}},
      {"buttons", true, {{'A', "A"}, {'z', ""}, {'y', "A"}, {'z', ""}, {'y', "A"}}},
      {"two steps, keys", false,
       {{'A', "A"}, {'<', "A"}, {'B', "BA"}, {'z', "A"}, {'z', ""}, {'y', "A"}, {'y', "BA"}, {'z', "A"}, {'z', ""},
        {'y', "A"}, {'z', ""}}},
      {"two steps, buttons", true,
       {{'A', "A"}, {'<', "A"}, {'B', "BA"}, {'z', "A"}, {'y', "BA"}, {'z', "A"}, {'y', "BA"}, {'z', "A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorWindow w("undo-redo");
    std::string pressed;
    for (const Step& s : c.steps) {
      pressed += s.press;
      w.Widget().setFocus();
      if (s.press == 'z' || s.press == 'y') {
        QAction* button = s.press == 'z' ? w.EditBar().UndoButton() : w.EditBar().RedoButton();
        if (c.buttons) ASSERT_TRUE(w.Press(&w.EditBar(), button)) << pressed;
        else w.Key(s.press == 'z' ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
      } else if (s.press == '<') {
        w.Key(Qt::Key_Home);  // a caret move: what is typed next is a step of its own
      } else {
        w.Type(std::u16string(1, static_cast<char16_t>(s.press)));
      }
      EXPECT_EQ(w.Text(), s.text) << "after " << pressed;
    }
  }
}

// A document with misspelt words, checked with the proofing bar's button:
// the words are marked, and the document still counts as unchanged, so
// neither closing nor opening another file asks to save it.
TEST(DocumentSpelling, ACheckMarksWordsButChangesNothing) {
  struct Case {
    const char* file;
    const char* content;
    bool closeAfter;  // else another file is opened
  } cases[] = {
      {"misspelt.txt", "Thiss sentense has mispelt wordz in it.", true},
      {"misspelt.txt", "Thiss sentense has mispelt wordz in it.", false},
      {"misspelt.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Thiss sentense has \\b mispelt\\b0  wordz.\\par}",
       true},
      {"misspelt.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Thiss sentense has \\b mispelt\\b0  wordz.\\par}",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.closeAfter ? ", then closed" : ", then another file opened"));
    EditorWindow w("spell-check");
    if (!w.HasDictionary()) GTEST_SKIP() << "no en_US dictionary";
    const fs::path file = w.Dir() / c.file;
    std::ofstream(file) << c.content;
    auto& dialogs = ScriptDialogs();
    dialogs.Paths.push_back(file);
    ASSERT_TRUE(PressAsUser(w.Tab().DCOpenBtn));
    ASSERT_NE(w.Text().find("sentense"), std::string::npos) << w.Text();
    ASSERT_FALSE(w.Editor().Modified);

    richedit::TDvxRichEditorProofingToolBar& proofing = *w.Tab().DvxRichEditorProofingToolBar1;
    ASSERT_TRUE(w.Press(&proofing, proofing.SpellCheckButton()));
    for (int i = 0; i < 500 && !w.Tab().RichEditorSpellCheckPanel1->isVisible(); ++i) QTest::qWait(10);
    ASSERT_TRUE(w.Tab().RichEditorSpellCheckPanel1->isVisible()) << "the check did not finish";
    EXPECT_GE(w.Editor().ErrorCount(), 3);
    EXPECT_EQ(plat::ToUtf8(w.Tab().RichEditorSpellCheckPanel1->ErrorWord()), "Thiss");
    EXPECT_FALSE(w.Editor().Modified);

    auto& asked = ScriptDialogs();
    if (c.closeAfter) {
      EXPECT_TRUE(w.Main().close());
    } else {
      const fs::path other = w.Dir() / "other.txt";
      std::ofstream(other) << "another text";
      asked.Paths.push_back(other);
      ASSERT_TRUE(PressAsUser(w.Tab().DCOpenBtn));
      EXPECT_EQ(w.Text(), "another text\r\n");
    }
    EXPECT_EQ(asked.Count(Kind::Question), 0u) << plat::ToUtf8(asked.Shown.empty() ? u"" : asked.Shown[0].text);
  }
}

// Documents opened through the tab's open button, edited with keys, and
// undone with the edit bar's Undo button and Ctrl+Z in turn: the button is
// enabled exactly when Undo changes the document, and Undo all the way
// brings back the document as it was opened last.
TEST(DocumentUndo, TheUndoButtonIsOnExactlyWhileUndoChangesTheDocument) {
  const fs::path data = fs::path(DVX_TEST_DATA_DIR) / "richedit" / "import";
  struct Case {
    const char* name;
    // After lists.rtf is opened; the text of the document opened last.
    std::function<void(EditorWindow&, std::string& opened)> edit;
  } cases[] = {
      {"keys after another document is opened",
       [&](EditorWindow& w, std::string& opened) {
         w.Type(u"x");
         auto& dialogs = ScriptDialogs();
         dialogs.Paths.push_back(data / "table.rtf");
         dialogs.Answers.push_back(true);  // drop the change
         ASSERT_TRUE(PressAsUser(w.Tab().DCOpenBtn));
         Settle();
         w.Widget().setFocus();
         EXPECT_FALSE(w.EditBar().UndoButton()->isEnabled()) << "a document just opened";
         opened = w.Text();
         w.Type(u"y");
         EXPECT_EQ(w.Editor().UndoCount(), 1) << "the key's step";
       }},
      {"Enter after End on a typed line", [](EditorWindow& w, std::string&) {
         w.Type(u"ab");
         w.Key(Qt::Key_End);
         w.Key(Qt::Key_Return);
       }},
      {"a typed word undone and typed again", [](EditorWindow& w, std::string&) {
         w.Type(u"one ");
         w.Key(Qt::Key_Z, Qt::ControlModifier);
         w.Type(u"two");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorWindow w("undo-button");
    auto& dialogs = ScriptDialogs();
    dialogs.Paths.push_back(data / "lists.rtf");
    ASSERT_TRUE(PressAsUser(w.Tab().DCOpenBtn));
    Settle();
    w.Widget().setFocus();
    std::string opened = w.Text();
    c.edit(w, opened);
    Settle();
    QAction* undo = w.EditBar().UndoButton();
    ASSERT_TRUE(undo->isEnabled());
    // Undo by the button and by the key in turn, until the button goes off;
    // a press while it is off changes nothing.
    for (int press = 0; press < 8 && undo->isEnabled(); ++press) {
      const std::string before = w.Text();
      if (press % 2 == 0) {
        ASSERT_TRUE(w.Press(&w.EditBar(), undo));
      } else {
        w.Widget().setFocus();
        w.Key(Qt::Key_Z, Qt::ControlModifier);
      }
      Settle();
      EXPECT_NE(w.Text(), before) << "press " << press << " changed nothing";
    }
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(w.Text(), opened);
    w.Widget().setFocus();
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.Text(), opened) << "Ctrl+Z with the button off";
  }
}


// The document as the editor holds it: each element's kind, indent and
// letters (an indent alone changes no text).
std::string Holding(const TDvxRichEditor& ed) {
  std::string out;
  for (const auto& e : ed.Elements())
    out += std::string(e->ClassName()) + " " + std::to_string(e->Indent) + " " + plat::ToUtf8(e->Text) + "\n";
  return out;
}

// Two sequences on lists.rtf through the window: the Undo button is on
// exactly while Undo changes the document, after another document was
// taken (its undo list reset) and after Bullets then Enter on a selection.
TEST(DocumentUndo, TheUndoButtonFollowsUndoAfterATakenDocumentAndAfterBulletsThenEnter) {
  const fs::path lists = fs::path(DVX_TEST_DATA_DIR) / "richedit" / "import" / "lists.rtf";
  struct Case {
    const char* name;
    std::function<void(EditorWindow&)> edit;
  } cases[] = {
      {"Enter, the document saved and opened again, Undo, indent by -20",
       [&](EditorWindow& w) {
         w.Editor().SetCaret(18);
         w.Editor().CaretToSelection();
         w.Editor().ArmUndo();  // as a click does
         w.Key(Qt::Key_Return);
         // Saved in the native format, which keeps the caret, and opened.
         const fs::path saved = w.Dir() / "taken.RTE";
         ScriptDialogs().Paths.push_back(saved);
         ASSERT_TRUE(PressAsUser(w.Tab().DCSaveBtn));
         ScriptDialogs().Paths.push_back(saved);
         ASSERT_TRUE(PressAsUser(w.Tab().DCOpenBtn));
         Settle();
         EXPECT_FALSE(w.EditBar().UndoButton()->isEnabled()) << "a document just opened";
         const std::string opened = Holding(w.Editor());
         w.Widget().setFocus();
         w.Key(Qt::Key_Z, Qt::ControlModifier);
         EXPECT_EQ(Holding(w.Editor()), opened) << "nothing to undo";
         // The editor's indent command, by 20 (the bar's buttons step by 100),
         // then the bars follow as after any command.
         w.Editor().SetSelectionIndent(-20);
         w.Editor().UpdateToolBars();
         ASSERT_NE(Holding(w.Editor()), opened) << "the indent changed nothing";
       }},
      {"a selection bulleted, then Enter",
       [](EditorWindow& w) {
         w.Editor().SetSelStart(33);
         w.Editor().SetSelLength(134 - 33);
         Settle();
         richedit::TDvxBitmapPicker& bullets = *w.FormatBar().BulletPicker();
         ASSERT_TRUE(PressAsUser(&bullets));
         w.Widget().setFocus();
         w.Key(Qt::Key_Return);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorWindow w("undo-sequences");
    auto& dialogs = ScriptDialogs();
    dialogs.Paths.push_back(lists);
    ASSERT_TRUE(PressAsUser(w.Tab().DCOpenBtn));
    Settle();
    w.Widget().setFocus();
    const std::string opened = Holding(w.Editor());
    c.edit(w);
    if (HasFatalFailure()) return;
    Settle();
    QAction* undo = w.EditBar().UndoButton();
    EXPECT_TRUE(undo->isEnabled()) << "Undo would change the document";
    // Every press changes the document while the button is on; the
    // button goes off with the document as it was opened last.
    int presses = 0;
    for (; presses < 8 && undo->isEnabled(); ++presses) {
      const std::string before = Holding(w.Editor());
      if (presses % 2 == 0) {
        w.Widget().setFocus();
        w.Key(Qt::Key_Z, Qt::ControlModifier);
      } else {
        ASSERT_TRUE(w.Press(&w.EditBar(), undo));
      }
      Settle();
      EXPECT_NE(Holding(w.Editor()), before) << "press " << presses << " changed nothing";
    }
    EXPECT_GT(presses, 0);
    EXPECT_FALSE(undo->isEnabled());
    const std::string off = Holding(w.Editor());
    w.Widget().setFocus();
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Holding(w.Editor()), off) << "Ctrl+Z with the button off changed the document";
  }
}

}  // namespace
