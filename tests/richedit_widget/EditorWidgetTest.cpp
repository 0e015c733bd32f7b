// The editor control driven through its Qt widget: keys, mouse, read-only,
// input-method composition, links, scroll bars and the caret timer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/DesktopOpen.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/RichEditorIO.h"
#include "richedit/RichEditorWidget.h"
#include "richedit/EditorTestSupport.h"  // IWYU pragma: keep

namespace richedit::test {
namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

// Widgets need a QApplication, made before anything asks for a plain GUI
// one. It is never destroyed: Qt Test's own input devices outlive any
// static object, and destroying the application before them crashes.
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "test_richedit_widget";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
  }
};
[[maybe_unused]] const auto* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// The desktop opener replaced by a recorder for the lifetime of a test.
class RecordingOpener {
 public:
  RecordingOpener() {
    previous_ = plat::SetDesktopOpener([this](const std::string& target) {
      opened.push_back(target);
      return true;
    });
  }
  ~RecordingOpener() { plat::SetDesktopOpener(previous_); }
  std::vector<std::string> opened;

 private:
  plat::TDesktopOpener previous_;
};

class EditorWidget : public ::testing::Test {
 protected:
  EditorWidget() : widget(nullptr, &measurer), ed(widget.Editor()) {
    widget.resize(400, 300);
    widget.show();
  }

  std::string Text() { return plat::ToUtf8(ed.PlainText()); }
  QWidget* Target() { return widget.viewport(); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&widget, key, mods); }
  void Type(const char* text) { QTest::keyClicks(&widget, text); }
  // Control coordinates of a document point (the control does not scroll here).
  QPoint At(int32_t x, int32_t y) { return {x, y}; }
  int32_t Left() { return ed.LeftOffset(); }
  plat::TBitmap PaintImage() {
    plat::TBitmap b(static_cast<int>(ed.Scroller().Width()), static_cast<int>(ed.Scroller().Height()));
    b.Clear(0xFFFFFFFF);
    plat::TCanvas canvas(b, &measurer);
    ed.Paint(canvas);
    return b;
  }

  FakeMeasurer measurer;
  TRichEditorWidget widget;
  TDvxRichEditor& ed;
};

TEST(EditorKeys, VirtualKeysFromQt) {
  const std::pair<int, uint16_t> table[] = {
      {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Return, 13},  {Qt::Key_Enter, 13},
      {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
      {Qt::Key_Home, 36},     {Qt::Key_Left, 37},   {Qt::Key_Up, 38},      {Qt::Key_Right, 39},
      {Qt::Key_Down, 40},     {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},  {Qt::Key_A, 65},
      {Qt::Key_B, 66},        {Qt::Key_Z, 90},      {Qt::Key_Escape, 0},   {Qt::Key_F1, 0},
      {Qt::Key_0, 0},         {Qt::Key_Shift, 0},
  };
  for (auto [qt, vk] : table) EXPECT_EQ(VirtualKeyFromQt(qt), vk) << qt;
}

TEST(EditorKeys, ShiftModesFromQtModifiers) {
  const std::pair<Qt::KeyboardModifiers, int32_t> table[] = {
      {Qt::NoModifier, 0},
      {Qt::ShiftModifier, 1},
      {Qt::ControlModifier, 2},
      {Qt::ControlModifier | Qt::ShiftModifier, 3},
      {Qt::ControlModifier | Qt::AltModifier, 0},
      {Qt::AltModifier, 0},
      {Qt::ShiftModifier | Qt::AltModifier, 1},
      {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, 3},
  };
  for (auto [mods, mode] : table) EXPECT_EQ(ShiftMode(ShiftStateFromQt(mods)), mode) << mods.toInt();
}

TEST_F(EditorWidget, CtrlBIsAShortcutButNotWithShiftOrAlt) {
  Type("bold");
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  Key(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(ed.IsSelectionBold());
  EXPECT_EQ(Text(), "bold");
  Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_TRUE(ed.IsSelectionBold());
}

TEST_F(EditorWidget, TypingMovingAndUndoRedo) {
  Type("one two");
  Key(Qt::Key_Home);
  Key(Qt::Key_Right, Qt::ControlModifier);
  Type("big ");
  EXPECT_EQ(Text(), "one big two");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), "one two");
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Text(), "one big two");
}

TEST_F(EditorWidget, TypingSplitByACaretMoveIsTwoUndoSteps) {
  Type("abc");
  Key(Qt::Key_Left);
  Type("x");
  EXPECT_EQ(Text(), "abxc");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), "abc");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), "");
}

TEST_F(EditorWidget, WordLeftStopsAtWordStarts) {
  Type("hello world");
  EXPECT_EQ(ed.SelStart(), 11);
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(ed.SelStart(), 6);
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(ed.SelStart(), 0);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(ed.SelStart(), 6);
}

TEST_F(EditorWidget, ShiftHomeThenShiftEndKeepTheAnchor) {
  Type("hello world");
  for (int i = 0; i < 6; ++i) Key(Qt::Key_Left);
  ASSERT_EQ(ed.SelStart(), 5);
  Key(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(plat::ToUtf8(ed.SelectedText()), "hello");
  const TREElement* anchor = ed.Selection.FromElement;
  const int32_t anchorChar = ed.Selection.FromChar;
  Key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(ed.Selection.FromElement, anchor);
  EXPECT_EQ(ed.Selection.FromChar, anchorChar);
  EXPECT_EQ(plat::ToUtf8(ed.SelectedText()), " world");
}

TEST_F(EditorWidget, CtrlDChangesNothing) {
  Type("text");
  const int32_t changes = ed.ModificationCount();
  const int32_t undo = ed.UndoCount();
  Key(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(Text(), "text");
  EXPECT_EQ(ed.ModificationCount(), changes);
  EXPECT_EQ(ed.UndoCount(), undo);
}

TEST_F(EditorWidget, EnterInAListContinuesItAndShiftEnterBreaksTheLine) {
  Type("first");
  ed.SetSelectionBullets(TBulletType::btCircle);
  ASSERT_EQ(Describe(ed), (V{"BS", "B0", "T:first", "BE"}));
  Key(Qt::Key_End);
  Key(Qt::Key_Return);
  Type("second");
  EXPECT_EQ(Describe(ed), (V{"BS", "B0", "T:first", "LB", "B1", "T:second", "BE"}));
  Key(Qt::Key_Return, Qt::ShiftModifier);
  Type("more");
  EXPECT_EQ(Describe(ed), (V{"BS", "B0", "T:first", "LB", "B1", "T:second", "LB", "T:more", "BE"}));
}

TEST_F(EditorWidget, BackspaceAtTheStartOfTheOnlyItemLeavesItsText) {
  ed.AddText(u"before");
  ed.AddLineBreak();
  TREElement* item = ed.AddText(u"item");
  PutCaret(ed, item, 2);
  ed.SetSelectionBullets(TBulletType::btCircle);
  ASSERT_EQ(Describe(ed), (V{"T:before", "LB", "BS", "B0", "T:item", "BE"}));
  const int32_t indent = item->Indent;
  PutCaret(ed, item, 0);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Describe(ed), (V{"T:before", "LB", "T:item"}));
  EXPECT_EQ(item->Indent, indent);
  EXPECT_EQ(Describe(ed.Caret.Element), "LB");
}

TEST_F(EditorWidget, BackspaceJoinsParagraphsAndRemovesOneCharacterRuns) {
  Type("ab");
  Key(Qt::Key_Return);
  Type("c");
  ASSERT_EQ(Describe(ed), (V{"T:ab", "LB", "T:c"}));
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Describe(ed), (V{"T:ab", "LB"}));
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Text(), "ab");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Text(), "a");
}

TEST_F(EditorWidget, ClickLandsOnTheNearestBoundaryAndDragSelects) {
  Type("hello world");
  ed.RepaintWhole();
  const int32_t y = ed.TopOffset() + 4;
  // Characters are 7 pixels wide: 2 pixels past a boundary is nearer it.
  QTest::mouseClick(Target(), Qt::LeftButton, {}, At(Left() + 3 * 7 + 2, y));
  EXPECT_EQ(ed.SelStart(), 3);
  QTest::mouseClick(Target(), Qt::LeftButton, {}, At(Left() + 3 * 7 + 5, y));
  EXPECT_EQ(ed.SelStart(), 4);
  QTest::mousePress(Target(), Qt::LeftButton, {}, At(Left() + 1, y));
  QTest::mouseMove(Target(), At(Left() + 5 * 7 + 1, y));
  QTest::mouseRelease(Target(), Qt::LeftButton, {}, At(Left() + 5 * 7 + 1, y));
  EXPECT_EQ(plat::ToUtf8(ed.SelectedText()), "hello");
}

TEST_F(EditorWidget, DoubleClickSelectsTheWord) {
  Type("hello world");
  ed.RepaintWhole();
  const QPoint p = At(Left() + 8 * 7 + 1, ed.TopOffset() + 4);
  QTest::mouseDClick(Target(), Qt::LeftButton, {}, p);
  EXPECT_EQ(plat::ToUtf8(ed.SelectedText()), "world");
}

class PictureResize : public EditorWidget {
 protected:
  TPictureElement* AddPicture() {
    plat::TBitmap picture(200, 100);
    picture.Clear(0xFF3366CC);
    auto* pic = static_cast<TPictureElement*>(ed.AddImage(picture, 200, 100));
    ed.AddText(u"after");
    widget.resize(600, 400);
    ed.RepaintWhole();
    return pic;
  }
  // Drags the bottom-right handle by (dx, dy).
  void DragCorner(TPictureElement* pic, int dx, int dy, Qt::KeyboardModifiers mods) {
    // The handle's hot spot reaches 3 pixels into the picture.
    const plat::TPoint at = ed.ElementXY(pic);
    const QPoint corner(at.X + pic->PictureWidth() - 2, at.Y + pic->PictureHeight() - 2);
    QTest::mouseMove(Target(), corner - QPoint(20, 20));  // a move to where the pointer is gets dropped
    QTest::mouseMove(Target(), corner);
    ASSERT_EQ(ed.Cursor, TEditorCursor::crSizeNWSE);
    QTest::mousePress(Target(), Qt::LeftButton, mods, corner);
    QTest::mouseMove(Target(), corner + QPoint(dx, dy));
    QTest::mouseRelease(Target(), Qt::LeftButton, mods, corner + QPoint(dx, dy));
  }
};

TEST_F(PictureResize, CtrlKeepsTheProportions) {
  TPictureElement* pic = AddPicture();
  // QTest moves carry no modifiers; the control reads Ctrl from the move.
  const plat::TPoint at = ed.ElementXY(pic);
  const float x = static_cast<float>(at.X + 198), y = static_cast<float>(at.Y + 98);
  QTest::mouseMove(Target(), QPoint(static_cast<int>(x), static_cast<int>(y)));
  ASSERT_EQ(ed.Cursor, TEditorCursor::crSizeNWSE);
  ed.MouseDown({.Left = true}, x, y);
  ed.MouseMove({.Ctrl = true, .Left = true}, x + 30, y + 5);
  ed.MouseUp(0, 0);
  EXPECT_EQ(pic->PictureWidth(), 230);
  EXPECT_EQ(pic->PictureHeight(), 115);
}

TEST_F(PictureResize, WithoutCtrlEachSideFollowsThePointer) {
  TPictureElement* pic = AddPicture();
  DragCorner(pic, 30, 5, Qt::NoModifier);
  EXPECT_EQ(pic->PictureWidth(), 230);
  EXPECT_EQ(pic->PictureHeight(), 105);
}

TEST_F(PictureResize, NoDragMakesASideZero) {
  TPictureElement* pic = AddPicture();
  DragCorner(pic, -200, -40, Qt::NoModifier);
  EXPECT_EQ(pic->PictureWidth(), 200);
  EXPECT_EQ(pic->PictureHeight(), 60);
}

TEST_F(EditorWidget, ReadOnlyIgnoresKeysDrawsNoCaretAndOffersOnlyCopy) {
  Type("hello");
  ed.AlwaysFocus = true;
  const plat::TBitmap withCaret = PaintImage();
  ed.SetReadOnly(true);
  const int32_t changes = ed.ModificationCount();
  Type("x");
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Return);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), "hello");
  EXPECT_EQ(ed.ModificationCount(), changes);
  const plat::TBitmap readOnly = PaintImage();
  EXPECT_FALSE(withCaret.Image() == readOnly.Image());
  ed.SetReadOnly(false);
  EXPECT_TRUE(withCaret.Image() == PaintImage().Image());

  ed.SetReadOnly(true);
  std::unique_ptr<QMenu> menu = widget.CreateContextMenu();
  QStringList captions;
  for (QAction* a : menu->actions()) captions << a->text();
  EXPECT_EQ(captions, QStringList{"Copy"});
  ed.SetReadOnly(false);
  captions.clear();
  menu = widget.CreateContextMenu();  // held while its actions are read
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"Clear", "Cut", "Copy", "Paste", "Align"}));
}

TEST_F(EditorWidget, MenuItemsCarryTheirIcons) {
  std::unique_ptr<QMenu> menu = widget.CreateContextMenu();
  int withIcon = 0;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu()) {
      for (QAction* sub : a->menu()->actions()) withIcon += !sub->icon().isNull();
      continue;
    }
    EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    withIcon += !a->icon().isNull();
  }
  EXPECT_EQ(withIcon, 7);
  EXPECT_FALSE(QImage(":/richedit/DvxREALIGNCENTER.png").isNull());
}

TEST_F(EditorWidget, ReadOnlyFollowsALinkOnAPlainClick) {
  RecordingOpener opener;
  ed.AddHyperlink(u"site", u"https://example.org/");
  ed.RepaintWhole();
  const QPoint p = At(Left() + 10, ed.TopOffset() + 4);
  QTest::mouseClick(Target(), Qt::LeftButton, {}, p);
  EXPECT_TRUE(opener.opened.empty());  // uoCtrl: a plain click only places the caret
  QTest::mouseClick(Target(), Qt::LeftButton, Qt::ControlModifier, p);
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.org/"}));
  ed.SetReadOnly(true);
  QTest::mouseClick(Target(), Qt::LeftButton, {}, p);
  EXPECT_EQ(opener.opened.size(), 2u);
}

TEST_F(EditorWidget, OnlyWebAndMailAddressesAreOpened) {
  RecordingOpener opener;
  const std::pair<const char16_t*, const char*> table[] = {
      {u"http://example.org/a", "http://example.org/a"},
      {u"HTTPS://example.org/", "HTTPS://example.org/"},
      {u"mailto:someone@example.org", "mailto:someone@example.org"},
      {u"file:///etc/passwd", nullptr},
      {u"javascript:alert(1)", nullptr},
      {u"ftp://example.org/pub", nullptr},
      {u"/usr/bin/xterm", nullptr},
      {u"-e http://example.org", nullptr},
      {u"vbscript:run", nullptr},
  };
  for (auto [url, expected] : table) {
    opener.opened.clear();
    ed.DoClickHyperlink(url, u"text");
    EXPECT_EQ(opener.opened, expected ? std::vector<std::string>{expected} : std::vector<std::string>{})
        << plat::ToUtf8(url);
  }
  // "#" takes the run's text as the address, under the same rule.
  opener.opened.clear();
  ed.DoClickHyperlink(u"#", u"https://example.org/t");
  ed.DoClickHyperlink(u"#", u"file:///tmp/x");
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.org/t"}));
  // An assigned handler gets every address unchanged, and nothing is opened.
  std::vector<UString> seen;
  ed.OnClickHyperlink = [&](const UString& url) { seen.push_back(url); };
  opener.opened.clear();
  ed.DoClickHyperlink(u"file:///etc/passwd", u"x");
  ed.DoClickHyperlink(u"#", u"x");
  EXPECT_EQ(seen, (std::vector<UString>{u"file:///etc/passwd", u"#"}));
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(EditorWidget, CompositionShowsInTheDocumentAndCommitsAsOneUndoStep) {
  Type("abcd");
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  ed.AlwaysFocus = true;
  {
    QInputMethodEvent preedit(QString::fromUtf8("にほ"), {});
    QApplication::sendEvent(&widget, &preedit);
  }
  EXPECT_EQ(Text(), "abにほcd");
  EXPECT_EQ(ed.SelStart(), 4);
  // The composition paints as the same text committed does.
  const plat::TBitmap composing = PaintImage();
  // The candidate window goes to the caret.
  const QRect caret = widget.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(caret.topLeft(), QPoint(ed.Caret.XY.X, ed.Caret.XY.Y) + widget.viewport()->pos());

  {
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("にほ"));
    QApplication::sendEvent(&widget, &commit);
  }
  EXPECT_EQ(Text(), "abにほcd");
  EXPECT_TRUE(composing.Image() == PaintImage().Image());
  Key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(Text(), "abcd");

  {
    QInputMethodEvent preedit(QString::fromUtf8("にほ"), {});
    QApplication::sendEvent(&widget, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("日本"));
    QApplication::sendEvent(&widget, &commit);
  }
  EXPECT_EQ(Text(), "ab日本cd");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), "abcd");
}

TEST_F(EditorWidget, AnEmptiedCompositionLeavesTheTextAsItWas) {
  Type("ab");
  {
    QInputMethodEvent preedit(QString::fromUtf8("か"), {});
    QApplication::sendEvent(&widget, &preedit);
  }
  EXPECT_EQ(Text(), "abか");
  {
    QInputMethodEvent cleared(QString(), {});
    QApplication::sendEvent(&widget, &cleared);
  }
  EXPECT_EQ(Text(), "ab");
  Type("c");
  EXPECT_EQ(Text(), "abc");
}

TEST_F(EditorWidget, QtScrollBarsFollowTheControl) {
  for (int i = 0; i < 60; ++i) {
    ed.AddText(u"line");
    ed.AddLineBreak();
  }
  ed.RefreshAll();
  const TScrollBar* bar = ed.Scroller().VerticalScrollBar();
  ASSERT_GT(bar->Max, bar->ViewportSize);
  QScrollBar* q = widget.verticalScrollBar();
  EXPECT_EQ(q->maximum(), static_cast<int>(bar->Max - bar->ViewportSize));
  EXPECT_EQ(q->pageStep(), static_cast<int>(bar->ViewportSize));
  q->setValue(120);
  EXPECT_EQ(ed.Scroller().TopLeft().Y, 120);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(q->value(), q->maximum());
}

TEST_F(EditorWidget, WheelScrollsByTheCaretLineOrTwentyPixels) {
  for (int i = 0; i < 80; ++i) ed.AddLineBreak();
  ed.RefreshAll();
  ed.Caret.LH = 0;
  ed.MouseWheel(-120);
  EXPECT_EQ(ed.Scroller().TopLeft().Y, 20);
  ed.Caret.LH = 13;
  ed.MouseWheel(-120);
  EXPECT_EQ(ed.Scroller().TopLeft().Y, 33);
  ed.MouseWheel(120);
  EXPECT_EQ(ed.Scroller().TopLeft().Y, 20);
  EXPECT_EQ(widget.verticalScrollBar()->value(), 20);
}

TEST_F(EditorWidget, CaretBlinksEveryHalfSecondAfterAKey) {
  Type("a");
  EXPECT_EQ(widget.CaretTimer().interval(), 500);
  EXPECT_TRUE(widget.CaretTimer().isActive());  // the key's release starts it
  ed.AlwaysFocus = true;
  const plat::TBitmap shown = PaintImage();
  ed.CaretTimerTick();
  EXPECT_FALSE(shown.Image() == PaintImage().Image());
  ed.CaretTimerTick();
  EXPECT_TRUE(shown.Image() == PaintImage().Image());
}

TEST_F(EditorWidget, ToolBarsFollowSelectionChangesUntilRemoved) {
  struct Bar : IDvxRichEditorToolBar {
    int updates = 0;
    void UpdateState() override { ++updates; }
  } bar;
  ed.AddToolBar(&bar);
  Type("abc");
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_GT(bar.updates, 0);
  const int before = bar.updates;
  ed.RemoveToolBar(&bar);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(bar.updates, before);
}

TEST_F(EditorWidget, TabInsertsATabOnlyWithWantTab) {
  Type("a");
  Key(Qt::Key_Tab);
  EXPECT_EQ(Describe(ed), (V{"T:a"}));
  ed.WantTab = true;
  Key(Qt::Key_Tab);
  EXPECT_EQ(Describe(ed), (V{"T:a", "TAB"}));
}

TEST_F(EditorWidget, PlainTextGoesThroughTheClipboard) {
  Type("copy me");
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(), "copy mecopy me");
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Text(), "");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(), "copy mecopy me");
}


// The pixels of an image darker than mid grey: the text drawn on it.
int InkedPixels(const QImage& image) {
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 128;
  return inked;
}

// Lines of words as a long plain text has them, one paragraph each.
std::string Paragraphs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "P" + std::to_string(i) + " alpha beta gamma delta epsilon zeta theta kappa sigma omega river stone\n";
  return text;
}

// A text file of 9,000 such paragraphs, in the test's temporary folder.
fs::path LongTextFile() {
  const fs::path file = fs::path(::testing::TempDir()) / ("dvx_long_text_" + std::to_string(::getpid()) + ".txt");
  std::ofstream out(file, std::ios::binary);
  out << Paragraphs(9000);
  return file;
}

// An edit made through the keys, by its name.
struct KeyedEdit {
  const char* name;
  std::function<void()> edit;
};

// An edit that leaves a long document scrolled to its end shorter than the
// view: the view shows what is left and what is typed after it, and Ctrl+Home
// and the wheel keep it there.
TEST_F(EditorWidget, AnEditThatMakesALongDocumentFitTheViewLeavesItDrawn) {
  const fs::path file = LongTextFile();
  const KeyedEdit cases[] = {
      {"Select All, Delete",
       [&] {
         Key(Qt::Key_A, Qt::ControlModifier);
         Key(Qt::Key_Delete);
       }},
      {"Select All, Cut",
       [&] {
         Key(Qt::Key_A, Qt::ControlModifier);
         Key(Qt::Key_X, Qt::ControlModifier);
       }},
      {"Select All, a short paste",
       [&] {
         QApplication::clipboard()->setText("pasted");
         Key(Qt::Key_A, Qt::ControlModifier);
         Key(Qt::Key_V, Qt::ControlModifier);
       }},
      {"Undo of a long paste",
       [&] {
         Key(Qt::Key_Z, Qt::ControlModifier);
       }},
  };
  for (const KeyedEdit& c : cases) {
    SCOPED_TRACE(c.name);
    const bool undo = std::string(c.name).starts_with("Undo");
    if (undo) {
      // A short document, a long text pasted at its end, and the view at
      // the end of the paste.
      ed.Clear();
      ed.ResetUndoRedo();
      Type("short");
      QApplication::clipboard()->setText(QString::fromStdString(Paragraphs(2000)));
      Key(Qt::Key_V, Qt::ControlModifier);
    } else {
      ed.LoadFromTextFile(file);
    }
    Key(Qt::Key_End, Qt::ControlModifier);
    QScrollBar& bar = *widget.verticalScrollBar();
    ASSERT_GT(bar.value(), 10000) << "the view is at the end of the long document";
    c.edit();
    Type("word");
    QApplication::processEvents();
    EXPECT_EQ(ed.Scroller().TopLeft().Y, 0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_GT(InkedPixels(widget.viewport()->grab().toImage()), 40) << "the page is blank";
    Key(Qt::Key_Home, Qt::ControlModifier);
    ed.MouseWheel(120);
    QApplication::processEvents();
    EXPECT_GT(InkedPixels(widget.viewport()->grab().toImage()), 40) << "the page is blank after Ctrl+Home";
  }
  fs::remove(file);
}

// An edit that leaves a long document shorter but still longer than the view,
// made with the view scrolled past what is left: the view moves back to the
// end of the range, where the Qt bar shows it, and has text drawn on it.
TEST_F(EditorWidget, AnEditThatShortensALongDocumentKeepsTheViewWithinItsRange) {
  const fs::path file = LongTextFile();
  const KeyedEdit cases[] = {
      {"Ctrl+Shift+End, Delete",
       [&] {
         Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
         Key(Qt::Key_Delete);
       }},
      {"Ctrl+Shift+End, Cut",
       [&] {
         Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
         Key(Qt::Key_X, Qt::ControlModifier);
       }},
      {"Undo of a paste, from the end",
       [&] {
         QApplication::clipboard()->setText(QString::fromStdString(Paragraphs(500)));
         Key(Qt::Key_V, Qt::ControlModifier);
         Key(Qt::Key_End, Qt::ControlModifier);
         Key(Qt::Key_Z, Qt::ControlModifier);
       }},
  };
  for (const KeyedEdit& c : cases) {
    SCOPED_TRACE(c.name);
    ed.LoadFromTextFile(file);
    QScrollBar& bar = *widget.verticalScrollBar();
    bar.setValue(bar.maximum() / 2);
    QTest::mouseClick(Target(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 150));
    const int clicked = bar.value();
    c.edit();
    QApplication::processEvents();
    ASSERT_GT(bar.maximum(), 10000) << "what is left is longer than the view";
    EXPECT_LE(ed.Scroller().TopLeft().Y, bar.maximum());
    EXPECT_EQ(ed.Scroller().TopLeft().Y, bar.value());
    EXPECT_GT(bar.value(), clicked - 400) << "the view stays near where the edit was made";
    EXPECT_GT(InkedPixels(widget.viewport()->grab().toImage()), 40) << "the page is blank";
  }
  fs::remove(file);
}

// An edit that changes much of a long document (Numbering over it, Enter
// at the start of a long list, which numbers every item after it again)
// leaves the next step, the one the key after it takes once undo is armed,
// holding all those changes. The window takes that step once idle, and the
// keys after it use it: Undo brings back the document as the edit left it,
// then as it was before.
TEST_F(EditorWidget, TheStepAfterAnEditOfALongListIsTakenWhileTheWindowIsIdle) {
  struct VerifiedSteps {
    VerifiedSteps() { TDvxRichEditorBase::VerifyUndoSteps = true; }
    ~VerifiedSteps() { TDvxRichEditorBase::VerifyUndoSteps = std::getenv("DVX_VERIFY_UNDO") != nullptr; }
  } verified;
  struct Case {
    const char* name;
    bool numbered;                // the list is numbered before the edit
    std::function<void()> edit;   // leaves the next key's step armed
  };
  const Case cases[] = {
      {"Numbering", false, [&] {
         ed.SelectAll();
         ed.SetSelectionBullets(TBulletType::btNumber);
         ed.SetSelLength(0);
       }},
      {"Enter in the first item, then Down", true, [&] {
         ed.SetSelStart(4);
         ed.SetSelLength(0);
         Key(Qt::Key_Return);
         Key(Qt::Key_Down);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ed.Clear();
    ed.BeginUpdate();
    for (int i = 0; i < 3000; ++i) {
      ed.AddText(u"item text");
      ed.AddLineBreak();
    }
    ed.EndUpdate();
    if (c.numbered) {
      ed.SelectAll();
      ed.SetSelectionBullets(TBulletType::btNumber);
    }
    ed.ResetUndoRedo();
    ed.KeepBaseStep();
    const V before = Describe(ed);
    c.edit();
    const V edited = Describe(ed);
    ASSERT_NE(edited, before);
    EXPECT_TRUE(ed.WantsPreparedStep()) << "the edit changed more than 3000 elements";
    for (int turns = 0; turns < 100 && ed.WantsPreparedStep(); ++turns) QTest::qWait(5);
    EXPECT_FALSE(ed.WantsPreparedStep()) << "the window did not take the step";
    Key(Qt::Key_Delete);
    Type("xy");
    EXPECT_NE(Describe(ed), edited);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Describe(ed), edited);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Describe(ed), before);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Describe(ed), edited);
  }
}

// Ctrl+Z takes back an edit whose change the page may not show but a save
// writes: an empty paragraph put at the document's end (the text and RTF
// saves write it). While such a step stands, the Undo button is on, and
// one Ctrl+Z brings back the text as it was. After z, Backspace, Backspace
// at the end of the nested list page nothing is left to take back: the
// button is off, and Ctrl+Z changes nothing.
TEST_F(EditorWidget, CtrlZTakesBackAnEditThatOnlyTheSavesShow) {
  struct Case {
    const char* name;
    std::function<void()> load;
    std::function<void()> edit;
    bool undoes;
  };
  // A page read as the documents tab reads one.
  auto loadPage = [&](const fs::path& file) {
    ed.Clear();
    TDvxRichEditorHTMLIO io;
    io.SetRichEditor(&ed);
    io.Load(file);
    ed.ResetUndoRedo();
  };
  const Case cases[] = {
      {"Enter after the last paragraph's end",
       [&] {
         ed.Clear();
         ed.ResetUndoRedo();
         Type("one");
         Key(Qt::Key_Return);
         Type("two");
         Key(Qt::Key_Return);
       },
       [&] {
         Key(Qt::Key_End, Qt::ControlModifier);
         Key(Qt::Key_Return);
       },
       true},
      {"z, Backspace, Backspace at the end of the nested list page",
       [&] { loadPage(fs::path(DVX_TEST_DATA_DIR) / "richedit/html/list_value_nested.html"); },
       [&] {
         Key(Qt::Key_End, Qt::ControlModifier);
         Type("z");
         Key(Qt::Key_Backspace);
         Key(Qt::Key_Backspace);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.load();
    QApplication::processEvents();
    const std::string before = Text();
    c.edit();
    QApplication::processEvents();
    const std::string edited = Text();
    EXPECT_EQ(ed.CanUndo(), c.undoes);
    Key(Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    if (c.undoes) {
      EXPECT_NE(edited, before);
      EXPECT_EQ(Text(), before);
    } else {
      EXPECT_EQ(Text(), edited);
    }
  }
}


}  // namespace
}  // namespace richedit::test
