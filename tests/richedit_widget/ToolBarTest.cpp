// The format and edit tool bars on a live editor control: pressed and
// enabled states, events that replace the default actions, options,
// relinking, and the open and save buttons through a scripted dialog service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "platform/ui/ScriptedDialogs.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "richedit/DocumentFileSupport.h"
#include "richedit/EditorTestSupport.h"

namespace richedit::test {
namespace {

namespace fs = std::filesystem;
using Kind = plat::TScriptedDialogService::TShown::Kind;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ToolBars : public ::testing::Test {
 protected:
  ToolBars() : ed(&measurer), ed2(&measurer) {
    format.SetDialogs(&dialogs);
    edit.SetDialogs(&dialogs);
    // One folder per test and process: ctest runs the tests side by side.
    dir = fs::path(::testing::TempDir()) /
          ("dvx_toolbars_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ToolBars() override { fs::remove_all(dir); }

  // "plain " then a bold "strong" run in a centred paragraph.
  void Fill() {
    ed.AddText(u"plain ");
    TFont bold = ed.Font;
    bold.Style = TFontStyles::fsBold;
    strong = ed.AddText(u"strong", bold);
    ed.SelectAll();
    ed.SetSelectionAttribute(TAlignment::taCenter);
    ed.ClearSelection();
  }
  // Selects the characters [from, from + length) as the mouse does: the
  // caret goes inside, then the selection's setters notify the tool bars.
  void SelectChars(int32_t from, int32_t length) {
    ed.SetCaret(from + 1);
    ed.SetSelStart(from);
    ed.SetSelLength(length);
  }
  std::string Text() { return plat::ToUtf8(ed.PlainText()); }
  fs::path Write(const char* name, const std::string& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  FakeMeasurer measurer;
  TDvxRichEditor ed, ed2;
  TDvxRichEditorFormatToolBar format;
  TDvxRichEditorEditToolBar edit;
  plat::TScriptedDialogService dialogs;
  TREElement* strong = nullptr;
  fs::path dir;
};

TEST_F(ToolBars, FormatBarFollowsTheSelectionsStyleAlignmentAndIndent) {
  Fill();
  format.SetRichEditor(&ed);
  SelectChars(7, 3);  // inside "strong"
  EXPECT_TRUE(format.Bold()->isChecked());
  EXPECT_FALSE(format.Italic()->isChecked());
  EXPECT_TRUE(format.AlignCenterButton()->isChecked());
  EXPECT_FALSE(format.AlignLeftButton()->isChecked());
  EXPECT_FALSE(format.Unindent()->isEnabled());  // nothing is indented
  SelectChars(1, 2);  // inside "plain"
  EXPECT_FALSE(format.Bold()->isChecked());

  // The indent button indents, and decrease indent becomes possible.
  format.Indent()->trigger();
  EXPECT_TRUE(format.Unindent()->isEnabled());
  format.Unindent()->trigger();
  EXPECT_FALSE(format.Unindent()->isEnabled());
}

TEST_F(ToolBars, DefaultActionsToggleAlignAndReportTheChange) {
  Fill();
  format.SetRichEditor(&ed);
  int changes = 0;
  ed.OnChange = [&] { ++changes; };
  SelectChars(0, 5);
  format.Bold()->trigger();
  EXPECT_TRUE(ed.IsSelectionBold());
  EXPECT_TRUE(format.Bold()->isChecked());
  EXPECT_GE(changes, 1);
  format.Bold()->trigger();
  EXPECT_FALSE(ed.IsSelectionBold());
  format.AlignRightButton()->trigger();
  EXPECT_TRUE(ed.IsSelectionRight());
  EXPECT_TRUE(format.AlignRightButton()->isChecked());
  EXPECT_FALSE(format.AlignCenterButton()->isChecked());

  // A colour chosen from the drop-down is applied to the selection.
  format.TextColorPicker()->Choose(5);
  EXPECT_EQ(ed.GetSelectionTextColor(), TDvxColorPicker::Colors()[5]);
  // The bullet picker's choice and the numbering button make lists.
  format.BulletPicker()->Choose(3);
  EXPECT_EQ(ed.GetSelectionBullet(), TBulletType::btTick);
}

TEST_F(ToolBars, AnAssignedEventReplacesTheActionAndRefreshesNothing) {
  Fill();
  format.SetRichEditor(&ed);
  SelectChars(1, 2);
  int fired = 0;
  format.OnApplyBold = [&] { ++fired; };
  // The selection turns italic behind the bar's back (no notification).
  ed.SetSelectionItalic(true);
  ASSERT_FALSE(format.Italic()->isChecked());
  const auto before = ed.ContentAsRTE();
  format.Bold()->trigger();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(ed.ContentAsRTE(), before);
  EXPECT_FALSE(format.Italic()->isChecked());  // not refreshed
  // Without the event the default action runs and refreshes the bar.
  format.OnApplyBold = nullptr;
  format.Bold()->trigger();
  EXPECT_TRUE(ed.IsSelectionBold());
  EXPECT_TRUE(format.Italic()->isChecked());
}

TEST_F(ToolBars, OptionsHideOnlyTheirControls) {
  format.show();
  auto visibleSeparators = [&] {
    int n = 0;
    for (QAction* a : format.actions()) n += a->isSeparator() && a->isVisible();
    return n;
  };
  const int separators = visibleSeparators();
  EXPECT_EQ(separators, 4);
  format.SetOptions(kAllFormatToolBarOptions & ~ftoBullets);
  EXPECT_FALSE(format.ControlAction(ftoBullets)->isVisible());
  for (uint32_t bit = 1; bit < (1u << 17); bit <<= 1) {
    if (bit != ftoBullets) {
      EXPECT_TRUE(format.ControlAction(TDvxRichEditorFormatToolBarOption(bit))->isVisible()) << bit;
    }
  }
  EXPECT_EQ(visibleSeparators(), separators);
  edit.SetOptions(kAllEditToolBarOptions & ~etoOpenFile);
  EXPECT_FALSE(edit.Open()->isVisible());
  EXPECT_TRUE(edit.Save()->isVisible());
}

TEST_F(ToolBars, ABarLinkedToASecondEditorStopsFollowingTheFirst) {
  Fill();
  ed2.AddText(u"other");
  format.SetRichEditor(&ed);
  format.SetRichEditor(&ed2);
  EXPECT_EQ(format.RichEditor(), &ed2);
  SelectChars(7, 3);  // bold text in the first editor
  EXPECT_FALSE(format.Bold()->isChecked());
  // Destroying the linked editor unlinks the bar.
  {
    TDvxRichEditor temporary(&measurer);
    edit.SetRichEditor(&temporary);
  }
  EXPECT_EQ(edit.RichEditor(), nullptr);
  edit.UndoButton()->trigger();  // nothing to act on: no crash
}

TEST_F(ToolBars, EditBarEnablesByUndoRedoSelectionAndClipboard) {
  edit.SetRichEditor(&ed);
  QGuiApplication::clipboard()->clear();
  for (char16_t c : plat::UStringView(u"typed text")) ed.KeyDown(0, c, {});
  ed.SetCaret(TCaretPos::cpEndDoc);  // a selection change refreshes the bar
  EXPECT_TRUE(edit.UndoButton()->isEnabled());
  EXPECT_FALSE(edit.RedoButton()->isEnabled());
  EXPECT_FALSE(edit.CutButton()->isEnabled());
  EXPECT_FALSE(edit.CopyButton()->isEnabled());
  EXPECT_FALSE(edit.PasteButton()->isEnabled());
  edit.UndoButton()->trigger();
  EXPECT_TRUE(edit.RedoButton()->isEnabled());
  edit.RedoButton()->trigger();
  EXPECT_EQ(Text(), "typed text");
  SelectChars(0, 5);
  EXPECT_TRUE(edit.CutButton()->isEnabled());
  EXPECT_TRUE(edit.CopyButton()->isEnabled());
  edit.CopyButton()->trigger();
  EXPECT_TRUE(edit.PasteButton()->isEnabled());
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "typed");
}

TEST_F(ToolBars, HyperlinkCancelKeepsTheLinkAndImageInsertsTheChosenFile) {
  Fill();
  format.SetRichEditor(&ed);
  strong->SetURL(u"https://example.org/");
  SelectChars(7, 3);
  format.Hyperlink()->trigger();  // no queued answer: the dialog is cancelled
  ASSERT_EQ(dialogs.Count(Kind::Input), 1u);
  EXPECT_EQ(dialogs.Shown.back().text, u"URL");
  for (const auto& e : ed.Elements()) {
    if (dynamic_cast<TTextElement*>(e.get()) && e->Text != u"plain ") {
      EXPECT_EQ(e->URL(), u"https://example.org/");
    }
  }
  dialogs.Inputs.push_back(plat::UString(u"https://dravix.test/"));
  format.Hyperlink()->trigger();
  bool linked = false;
  for (const auto& e : ed.Elements()) linked = linked || e->URL() == u"https://dravix.test/";
  EXPECT_TRUE(linked) << ::testing::PrintToString(Describe(ed));

  plat::TBitmap picture(4, 3);
  picture.Clear(0xFF00FF00u);
  const fs::path png = dir / "p.png";
  const plat::TBytes bytes = picture.SaveToBytes(plat::TImageFormat::Png);
  plat::WriteFileAtomically(png, bytes);
  dialogs.Paths.push_back(png);
  ed.SetCaret(TCaretPos::cpEndDoc);
  format.Image()->trigger();
  EXPECT_EQ(dialogs.FileRequests.back().Filter, plat::UString(kPictureFilter));
  EXPECT_EQ(Describe(ed).back(), "PIC");
}

TEST_F(ToolBars, AFontSizeThatIsNoNumberIsReported) {
  format.SetRichEditor(&ed);
  format.FontSizePicker()->setEditText("big");
  EXPECT_THROW(format.ApplyFontSize(), plat::EConvertError);
  ed.AddText(u"abc");
  SelectChars(0, 3);
  EXPECT_EQ(format.FontSizePicker()->currentText().toStdString(), "14");  // the selection's size
  format.FontSizePicker()->setEditText("18");
  format.ApplyFontSize();
  EXPECT_EQ(ed.GetSelectionFontSize(), 18);
  // The font name list comes from the installed fonts.
  EXPECT_GT(format.FontNamePicker()->count(), 0);
}

TEST_F(ToolBars, SaveChoosesTheFormatByExtensionThenByFilter) {
  ed.AddText(u"Saved words");
  edit.SetRichEditor(&ed);
  // No extension, third entry: HTML, with ".htm" added.
  dialogs.Paths.push_back(dir / "page");
  dialogs.FilterIndexes.push_back(3);
  edit.Save()->trigger();
  EXPECT_EQ(dialogs.FileRequests.back().Filter, plat::UString(kSaveFilter));
  ASSERT_TRUE(fs::exists(dir / "page.htm"));
  EXPECT_NE(ReadAll(dir / "page.htm").find("<HTML>"), std::string::npos) << ReadAll(dir / "page.htm");
  EXPECT_NE(ReadAll(dir / "page.htm").find("Saved&nbsp;words"), std::string::npos);
  // A name ending in .rtf with the first (text) entry: RTF all the same.
  EXPECT_EQ(edit.SaveFileAs(dir / "letter.rtf", 1), dir / "letter.rtf");
  EXPECT_EQ(ReadAll(dir / "letter.rtf").rfind("{\\rtf", 0), 0u);
  // Other cases of the table.
  EXPECT_EQ(edit.SaveFileAs(dir / "notes", 1), dir / "notes.txt");
  EXPECT_EQ(ReadAll(dir / "notes.txt"), "Saved words");
  EXPECT_EQ(edit.SaveFileAs(dir / "doc.RTE", 4), dir / "doc.RTE");
  TDvxRichEditor back(&measurer);
  back.LoadFromFile(dir / "doc.RTE");
  EXPECT_EQ(plat::ToUtf8(back.PlainText()), "Saved words");
  EXPECT_EQ(edit.SaveFileAs(dir / "odd.xyz", 2), dir / "odd.xyz");  // native, name kept
  EXPECT_EQ(ReadAll(dir / "odd.xyz"), ReadAll(dir / "doc.RTE"));
}

TEST_F(ToolBars, OpenLoadsByExtensionAndAFailedLoadKeepsTheDocument) {
  edit.SetRichEditor(&ed);
  ed.AddText(u"on screen");
  // .TXT in any letter case is plain text.
  dialogs.Paths.push_back(Write("a.TxT", "{\\rtf1 not read as rtf}"));
  edit.Open()->trigger();
  EXPECT_EQ(dialogs.FileRequests.back().Filter, plat::UString(kOpenFilter));
  EXPECT_EQ(dialogs.FileRequests.back().FilterIndex, 3);
  EXPECT_EQ(Text(), "{\\rtf1 not read as rtf}\r\n");
  // .rtf replaces the document (it is not inserted at the caret).
  edit.LoadFile(Write("b.rtf", "{\\rtf1\\ansi Hello {\\b bold} world.}"));
  EXPECT_EQ(Text(), "Hello bold world.");
  // .HTM and .HTML go through the HTML reader, not the native loader.
  edit.LoadFile(Write("c.HTM", "<html><body><p>Web <b>page</b></p></body></html>"));
  EXPECT_NE(Text().find("Web page"), std::string::npos);
  edit.LoadFile(Write("c2.html", "<p>Second</p>"));
  EXPECT_NE(Text().find("Second"), std::string::npos);
  // A damaged native stream fails, and the document on screen stays.
  ed.Clear();
  ed.AddText(u"keep me");
  EXPECT_THROW(edit.LoadFile(Write("d.rte", "this is no stream")), plat::Exception);
  EXPECT_EQ(Text(), "keep me");
  // Through the button the failure is shown, not thrown.
  dialogs.Paths.push_back(dir / "d.rte");
  edit.Open()->trigger();
  EXPECT_EQ(dialogs.Count(Kind::Message), 1u);
  EXPECT_EQ(Text(), "keep me");
  // A missing file does nothing.
  edit.LoadFile(dir / "missing.txt");
  EXPECT_EQ(Text(), "keep me");
}

}  // namespace
}  // namespace richedit::test

namespace richedit::test {
namespace {

TEST(ToolBarIcons, EveryButtonHasItsIconPair) {
  TDvxRichEditorFormatToolBar format;
  TDvxRichEditorEditToolBar edit;
  int buttons = 0;
  for (QToolBar* bar : {static_cast<QToolBar*>(&format), static_cast<QToolBar*>(&edit)}) {
    for (QAction* a : bar->actions()) {
      if (a->isSeparator() || a->icon().isNull()) continue;
      ++buttons;
      const QList<QSize> sizes = a->icon().availableSizes();
      EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32))) << a->text().toStdString();
      EXPECT_EQ(bar->widgetForAction(a)->focusPolicy(), Qt::NoFocus) << a->text().toStdString();
    }
  }
  EXPECT_EQ(buttons, 12 + 7);  // the pickers are widgets
  EXPECT_EQ(format.BulletPicker()->Count(), 5);
  EXPECT_EQ(format.BulletPicker()->ItemIndex(), 0);
}

}  // namespace
}  // namespace richedit::test

namespace richedit::test {
namespace {

// The bar as a user meets it: a mouse click on the shown button.
TEST(ToolBarClicks, AMouseClickOnBoldTogglesTheSelection) {
  FakeMeasurer measurer;
  TDvxRichEditor ed(&measurer);
  TDvxRichEditorFormatToolBar format;
  format.SetRichEditor(&ed);
  format.show();
  ed.AddText(u"word");
  ed.SetCaret(1);
  ed.SelectAll();
  QWidget* bold = format.widgetForAction(format.Bold());
  ASSERT_NE(bold, nullptr);
  QTest::mouseClick(bold, Qt::LeftButton);
  EXPECT_TRUE(ed.IsSelectionBold());
  EXPECT_TRUE(format.Bold()->isChecked());
  QTest::mouseClick(bold, Qt::LeftButton);
  EXPECT_FALSE(ed.IsSelectionBold());
  EXPECT_FALSE(format.Bold()->isChecked());
}

}  // namespace
}  // namespace richedit::test

namespace richedit::test {
namespace {

// The format bar refreshes on every caret and selection change, also while
// the editor is in the middle of one: typing and clearing must not notice it.
TEST_F(ToolBars, TypingAndClearingWithTheFormatBarLinked) {
  format.SetRichEditor(&ed);
  for (char16_t c : std::u16string(u"ab cd")) ed.InsertChar(c);
  EXPECT_EQ(Text(), "ab cd");
  EXPECT_EQ(ed.SelLength(), 0);
  ed.SetCaret(2);
  ed.Clear();
  EXPECT_TRUE(ed.IsEmpty());
  ed.InsertChar(u'x');
  EXPECT_EQ(Text(), "x");
}

}  // namespace
}  // namespace richedit::test

namespace richedit::test {
namespace {

// Numbering from the tool bar on selections made with Shift and the arrow
// keys (the caret at the selection's end, in a numbered list): the items
// outside each selection keep their marks.
TEST_F(ToolBars, NumberingOnASelectionTakesNoMarkOutsideIt) {
  plat::TMemoryStream stream;
  NativeStreamOfRtf(std::string(DVX_TEST_DATA_DIR) + "/richedit/documents/doc_lists.rtf", stream);
  stream.SetPosition(0);
  ed.LoadFromStream(stream);
  format.SetRichEditor(&ed);
  auto at = [&](const char16_t* t) { return static_cast<int32_t>(ed.PlainText().find(t)); };
  auto select = [&](int32_t from, int32_t to) {
    ed.SetCaret(from);
    ed.CaretToSelection();
    TShiftState shift;
    shift.Shift = true;
    for (int keys = 0; ed.SelStart() + ed.SelLength() < to && keys < 1000; ++keys) {
      ed.KeyDown(vk::Right, 0, shift);
      ed.KeyUp();
    }
  };
  // Whether the paragraph of the text is a list item.
  auto marked = [&](const char16_t* text) {
    for (int32_t i = 0; i < ed.ElementCount(); ++i)
      if (ed.ElementAt(i)->Text == text)
        for (int32_t j = i - 1; j >= 0 && !IsLineBreak(ed.ElementAt(j)); --j)
          if (Is<TBulletElement>(ed.ElementAt(j))) return true;
    return false;
  };
  select(5, at(u"Nested bullet B") + 15);
  format.Numbering()->trigger();
  select(at(u"bulleted") + 2, at(u"bulleted") + 6);
  format.Numbering()->trigger();
  EXPECT_FALSE(marked(u"A bulleted list with three levels:"));
  EXPECT_TRUE(marked(u"Lists"));
  EXPECT_TRUE(marked(u"First bullet"));
  ed.KeyDown(vk::Delete, 0, TShiftState{});
  ed.KeyUp();
  select(at(u"Second bullet"), at(u"Step one") + 8);
  format.Numbering()->trigger();
  for (const char16_t* text : {u"Second bullet", u"Step one", u"Step two", u"Sub-step a", u"Sub-step b", u"Detail i",
                               u"Detail ii", u"Step three", u"Step four (continued)"})
    EXPECT_TRUE(marked(text)) << plat::ToUtf8(text);
}

}  // namespace
}  // namespace richedit::test
