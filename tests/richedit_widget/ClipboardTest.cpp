// The editor's clipboard formats, paste precedence and the Cut, Copy and
// Paste actions, on Qt's clipboard (offscreen; the X11 test runs under
// xvfb-run with the xcb platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "platform/ui/ClipBoard.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/EditorActions.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/RichEditorWidget.h"

namespace richedit::test {
namespace {

namespace fs = std::filesystem;

std::string U8(plat::UStringView s) { return plat::ToUtf8(s); }

using TFormats = std::vector<std::pair<const char*, QByteArray>>;

// Puts all the given types on Qt's clipboard in one QMimeData, which the clipboard then owns; a
// second pair with the same type replaces the bytes of the first.
void Offer(const TFormats& formats) {
  auto* data = new QMimeData;
  for (const auto& [mime, bytes] : formats) data->setData(mime, bytes);
  QGuiApplication::clipboard()->setMimeData(data);
}

// Encodes a w by h bitmap of one colour as PNG through the platform bitmap and copies the bytes
// into a QByteArray, for offers that need a real picture.
QByteArray PngBytes(int w, int h, QRgb color) {
  plat::TBitmap b(w, h);
  b.Clear(color);
  const plat::TBytes png = b.SaveToBytes(plat::TImageFormat::Png);
  return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
}

// The measurer is declared before the widget so that it exists when the widget's constructor is
// given its address, and ed is bound after the widget it refers to; the clipboard is cleared so no
// test sees an earlier test's offer.
class Clipboard : public ::testing::Test {
 protected:
  Clipboard() : widget(nullptr, &measurer), ed(widget.Editor()) {
    widget.resize(400, 300);
    widget.show();
    QGuiApplication::clipboard()->clear();
  }
  std::string Text() { return U8(ed.PlainText()); }
  // Moves the caret to the document's end after inserting, so the next Type appends.
  void Type(plat::UStringView s) {
    ed.InsertText(s);
    ed.SetCaret(TCaretPos::cpEndDoc);
  }
  QStringList Formats() { return QGuiApplication::clipboard()->mimeData()->formats(); }

  FakeMeasurer measurer;
  TRichEditorWidget widget;
  TDvxRichEditor& ed;
};

// Undo, Redo, an insert and another Undo leave both an undo step and a redo step standing; the
// copy must keep the undo count and must not drop the pending redo.
TEST_F(Clipboard, CopyOffersOurTypeRtfAndTextAndLeavesUndoAlone) {
  Type(u"one two");
  ed.Undo();
  ed.Redo();
  ed.InsertText(u"x");
  ed.Undo();
  const bool canRedo = ed.CanRedo();
  const int32_t undo = ed.UndoCount();
  ed.SelectAll();
  ed.CopyToClipboard();
  const QStringList formats = Formats();
  EXPECT_TRUE(formats.contains("application/x-dravix-richeditortext"));
  EXPECT_TRUE(formats.contains("text/rtf"));
  EXPECT_TRUE(formats.contains("text/plain"));
  EXPECT_FALSE(formats.contains("text/html"));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Text());
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->data("text/rtf").startsWith("{\\rtf1"));
  EXPECT_EQ(ed.UndoCount(), undo);
  EXPECT_EQ(ed.CanRedo(), canRedo);
}

TEST_F(Clipboard, CopyInAnEmptyDocumentKeepsTheClipboard) {
  QGuiApplication::clipboard()->setText("before");
  ed.CopyToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
}

// (0,1) is the bottom-left pixel of a 3 by 2 picture; BMP rows run bottom-up, so it is the first
// pixel in the data.
TEST_F(Clipboard, PictureCopyIsPngAndBmp) {
  plat::TBitmap b(3, 2);
  b.Clear(0xFF102030u);
  b.SetPixel(0, 1, 0xFFFFFFFFu);  // bottom left, the first pixel of the BMP
  ed.CopyBitmapToClipboard(b);
  const QMimeData* d = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(d->hasFormat("image/png"));
  ASSERT_TRUE(d->hasFormat("image/bmp"));
  const QByteArray bmp = d->data("image/bmp");
  // The process id keeps runs that share the temporary folder from writing the same file.
  const fs::path file = fs::temp_directory_path() / ("dvx_clip_" + std::to_string(::getpid()) + ".bmp");
  std::ofstream(file, std::ios::binary).write(bmp.constData(), bmp.size());
  // Python unpacks the 54-byte BMP file and info headers, then prints the data's length and its
  // first four pixel bytes as hex.
  const std::string cmd = DVX_TEST_PYTHON " -c 'import struct,sys; d=open(sys.argv[1],\"rb\").read(); "
                          "print(struct.unpack(\"<2sIHHIIiiHHIIiiII\", d[:54]), len(d), d[54:58].hex())' " +
                          file.string();
  FILE* f = popen(cmd.c_str(), "r");
  char buf[512] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, f);
  pclose(f);
  fs::remove(file);
  // 78 is 54 header bytes plus 3 × 2 pixels of 4 bytes (24, also the image size field); height 2
  // is positive, so rows are bottom-up; 32 bits per pixel, no compression; ffffffff is the white
  // pixel set above.
  EXPECT_EQ(std::string(buf, n), "(b'BM', 78, 0, 0, 54, 40, 3, 2, 1, 32, 0, 24, 0, 0, 0, 0) 78 ffffffff\n");
  QImage png;
  ASSERT_TRUE(png.loadFromData(d->data("image/png"), "PNG"));
  EXPECT_EQ(png.size(), QSize(3, 2));
}

TEST_F(Clipboard, CutOfAPictureOffersOnlyPictures) {
  plat::TBitmap b(4, 4);
  b.Clear(0xFF00FF00u);
  ed.AddText(u"a");
  TREElement* pic = ed.AddImage(b);
  // Selecting the picture element itself makes the cut take only the picture, so the text run "a"
  // stays.
  ed.Selected = pic;
  ed.CutToClipboard();
  const QStringList formats = Formats();
  EXPECT_TRUE(formats.contains("image/png"));
  EXPECT_TRUE(formats.contains("image/bmp"));
  EXPECT_FALSE(formats.contains("text/plain"));
  EXPECT_EQ(Describe(ed), (std::vector<std::string>{"T:a"}));
}

TEST_F(Clipboard, PastePrecedence) {
  // A document copied by the editor itself.
  TRichEditorWidget source(nullptr, &measurer);
  source.Editor().InsertText(u"doc");
  source.Editor().SelectAll();
  source.Editor().CopyToClipboard();
  // The editor's own type, taken from what a second widget copied, so the first case offers bytes
  // the editor can read.
  const QByteArray ours = QGuiApplication::clipboard()->mimeData()->data("application/x-dravix-richeditortext");
  ASSERT_FALSE(ours.isEmpty());
  const QByteArray rtf = "{\\rtf1\\ansi rtf}";
  struct Case {
    const char* name;
    TFormats offered;
    std::vector<std::string> result;
  };
  // Each case offers two types and expects only the first named one to be pasted; "PNG" gives one
  // picture element, and an empty BMP gives an empty document.
  const std::vector<Case> cases = {
      {"ours over RTF", {{"application/x-dravix-richeditortext", ours}, {"text/rtf", rtf}}, {"T:doc"}},
      {"RTF over HTML", {{"text/rtf", rtf}, {"text/html", "<b>html</b>"}}, {"T:rtf"}},
      {"HTML over text", {{"text/html", "<b>html</b>"}, {"text/plain", "text"}}, {"T:html"}},
      {"text over PNG", {{"text/plain", "text"}, {"image/png", PngBytes(2, 2, 0xFF0000FF)}}, {"T:text"}},
      {"PNG", {{"image/png", PngBytes(2, 2, 0xFF0000FF)}}, {"PIC"}},
      {"any other picture", {{"image/bmp", QByteArray()}}, {}},
  };
  for (const Case& c : cases) {
    // Clearing before each paste makes Describe show only what that paste put in.
    ed.Clear();
    Offer(c.offered);
    ed.PasteFromClipboard();
    EXPECT_EQ(Describe(ed), c.result) << c.name;
  }
  // A BMP from another program.
  ed.Clear();
  QImage image(5, 5, QImage::Format_ARGB32);
  image.fill(Qt::red);
  auto* data = new QMimeData;
  // The picture goes on through Qt's image data rather than as bytes of a named type, as another
  // program's copy would.
  data->setImageData(image);
  QGuiApplication::clipboard()->setMimeData(data);
  ed.PasteFromClipboard();
  EXPECT_EQ(Describe(ed), (std::vector<std::string>{"PIC"}));
}

TEST_F(Clipboard, HtmlFragmentPastesMidParagraphInOrder) {
  Type(u"abcd");
  ed.SetCaret(2);
  ed.CaretToSelection();
  Offer(TFormats{{"text/html", "<meta charset=\"utf-8\"><b>X</b>Y <i>Z</i>"}});
  ed.PasteFromClipboard();
  EXPECT_EQ(Text(), "abXY Zcd");
}

// A paste from another program is one undo step, whatever its format and
// wherever the caret stands: Ctrl+Z gives back the document as it was.
TEST_F(Clipboard, EachPasteIsOneUndoStep) {
  struct Case {
    const char* name;
    TFormats offered;
    std::string pasted;
  };
  const std::vector<Case> cases = {
      {"text", {{"text/plain", "PASTED\nTEXT"}}, "keep PASTED\r\nTEXTme"},
      {"RTF", {{"text/rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\b PASTED\\b0\\par TEXT}"}}, "keep PASTED\r\nTEXTme"},
      {"HTML", {{"text/html", "<meta charset=\"utf-8\"><b>PASTED</b><p>TEXT</p>"}}, ""},
  };
  for (const Case& c : cases) {
    ed.Clear();
    // Resetting undo keeps steps from the previous case from being taken back by this case's
    // Ctrl+Z.
    ed.ResetUndoRedo();
    widget.setFocus();
    QTest::keyClicks(&widget, "keep me");
    QTest::keyClick(&widget, Qt::Key_Left);
    // Two Left keys from the end of "keep me" put the caret before "me", so the paste lands
    // between "keep " and "me"; a pasted line break reads back as \r\n.
    QTest::keyClick(&widget, Qt::Key_Left);
    const std::string before = Text();
    Offer(c.offered);
    QTest::keyClick(&widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_NE(Text(), before) << c.name;
    // The HTML case only checks that the text changed and that Undo brings it back.
    if (!c.pasted.empty()) {
      EXPECT_EQ(Text(), c.pasted) << c.name;
    }
    EXPECT_TRUE(ed.CanUndo()) << c.name;
    QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), before) << c.name;
    // Typing after the undo is a step of its own again.
    QTest::keyClicks(&widget, "x");
    QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), before) << c.name;
  }
}

TEST_F(Clipboard, DamagedEditorDocumentFailsBeforeDeletingTheSelection) {
  Type(u"keep me");
  ed.SelectAll();
  Offer(TFormats{{"application/x-dravix-richeditortext", QByteArray("TPF0\x0aTStateSaver", 17)}});
  // The throw must come before the selection is deleted, so all of "keep me" and the selection are
  // still there.
  EXPECT_THROW(ed.PasteFromClipboard(), plat::Exception);
  EXPECT_EQ(Text(), "keep me");
  EXPECT_TRUE(ed.HasSelection());
  // The action reports nothing and changes nothing.
  widget.setFocus();
  widget.PasteAction().trigger();
  EXPECT_EQ(Text(), "keep me");
}

TEST_F(Clipboard, ActionsFollowSelectionClipboardAndReadOnly) {
  auto& cut = widget.CutAction();
  auto& copy = widget.CopyAction();
  auto& paste = widget.PasteAction();
  EXPECT_EQ(cut.text().toStdString(), "Cut");
  EXPECT_EQ(copy.text().toStdString(), "Copy");
  EXPECT_EQ(paste.text().toStdString(), "Paste");
  EXPECT_EQ(paste.ImageIndex(), 2);
  ed.AlwaysFocus = true;
  Type(u"text");
  // Each action's enabled state is read only after Update has been called for the clipboard and
  // selection as they now stand.
  auto update = [&] {
    cut.Update();
    copy.Update();
    paste.Update();
  };
  Offer(TFormats{{"text/html", "<b>only html</b>"}});
  update();
  EXPECT_FALSE(cut.isEnabled());
  EXPECT_FALSE(copy.isEnabled());
  EXPECT_FALSE(paste.isEnabled());  // HTML alone does not count
  ed.SelectAll();
  QGuiApplication::clipboard()->setText("t");
  update();
  EXPECT_TRUE(cut.isEnabled());
  EXPECT_TRUE(copy.isEnabled());
  EXPECT_TRUE(paste.isEnabled());
  // Read-only turns off Cut and Paste but keeps Copy.
  ed.SetReadOnly(true);
  update();
  EXPECT_FALSE(cut.isEnabled());
  EXPECT_TRUE(copy.isEnabled());
  EXPECT_FALSE(paste.isEnabled());
  ed.SetReadOnly(false);
  copy.trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "text");
  // Cut empties the document, and the Paste after it puts back the "text" that Cut left on the
  // clipboard.
  cut.trigger();
  EXPECT_EQ(Text(), "");
  paste.trigger();
  EXPECT_EQ(Text(), "text");
}

// Runs a program while the event loop serves the clipboard.
QByteArray RunServing(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess p;
  p.start(program, args);
  if (!input.isEmpty()) {
    p.write(input);
    p.closeWriteChannel();
  }
  QElapsedTimer t;
  t.start();
  // On X11 the program asks this process for the clipboard's contents, and only the event loop
  // answers, so the wait takes events in 20 ms slices instead of blocking; after 10 seconds the
  // program is killed and whatever it wrote is returned.
  while (p.state() != QProcess::NotRunning && t.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(20);
  }
  if (p.state() != QProcess::NotRunning) p.kill();
  return p.readAllStandardOutput();
}

TEST_F(Clipboard, X11SeesOurTypesAndPastesLibreOfficeHtml) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs the xcb platform (xvfb-run)";
  Type(u"x11 copy");
  ed.SelectAll();
  ed.CopyToClipboard();
  // TARGETS lists the types the clipboard's current owner offers, here the editor.
  const QByteArray targets = RunServing("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"});
  EXPECT_TRUE(targets.contains("application/x-dravix-richeditortext")) << targets.toStdString();
  EXPECT_TRUE(targets.contains("text/rtf"));
  EXPECT_TRUE(targets.contains("text/plain"));

  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/richedit/html/fragment.html", std::ios::binary);
  const std::string fragment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(fragment.empty());
  // xclip takes the clipboard and offers the page fragment as text/html.
  RunServing("xclip", {"-selection", "clipboard", "-t", "text/html", "-i"},
             QByteArray(fragment.data(), static_cast<qsizetype>(fragment.size())));
  QElapsedTimer t;
  t.start();
  // The change of clipboard owner reaches Qt as an event, so events are served for up to 5 seconds
  // until the HTML shows.
  while (!QGuiApplication::clipboard()->mimeData()->hasHtml() && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ed.Clear();
  Type(u"[]");
  // The caret at 1 stands between the brackets, so the expected text shows the fragment pasted
  // between them, in order.
  ed.SetCaret(1);
  ed.CaretToSelection();
  ed.PasteFromClipboard();
  EXPECT_EQ(Text(), "[Bold red, italic and a link.]");
}

}  // namespace
}  // namespace richedit::test
