/*
 * Pixel tests of how the editor paints runs, pictures, the caret and list labels. Each test paints
 * the document into a bitmap with PaintImage, then counts pixels in rectangles taken from element
 * positions after that paint (ElementXY, XYE, LH). The RealFonts tests measure text with the same
 * measurer the editor uses, so their expected edges are computed at run time rather than fixed.
 * Other tests use the fixed-width measurer, where positions follow from 10-pixel characters and
 * the 2-pixel offset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EditorViewSupport.h"

using namespace richedit;
using namespace richedit::test;

namespace {

// Opaque white, the editor's default Color as the background test checks; it tells untouched page
// pixels from drawn ones.
constexpr plat::TAlphaColor kBackground = 0xFFFFFFFF;

// Painting with the installed fonts (Liberation Sans for Arial).
struct RealFonts : ::testing::Test {
  plat::TQtTextMeasurer measurer;
  ViewEditor ed{&measurer, 500, 120};
  TFont font = [] {
    TFont f;
    f.Size = 24;
    return f;
  }();
  // lround makes each boundary a whole pixel, up to half a pixel off the painted one, so the
  // checks below keep 2 or 3 pixels clear of x0 and x1.
  int Width(UStringView text) {
    return static_cast<int>(std::lround(measurer.TextExtent(ToPlatFont(font), text).Width));
  }
};

TEST_F(RealFonts, OnlyTheSelectedMiddleOfARunHasTheSelectionColour) {
  TREElement* run = ed.AddText(u"hello world there", font);
  ed.Selection.FromElement = ed.Selection.ToElement = run;
  ed.Selection.FromChar = 6;
  ed.Selection.ToChar = 11;
  const plat::TBitmap b = ed.PaintImage();
  // x0..x1 is "world", characters 6 to 11: the run's start plus the width of "hello ", then plus
  // the width of "world".
  const int x0 = ed.ElementXY(run).X + Width(u"hello "), x1 = x0 + Width(u"world");
  const int top = ed.ElementXY(run).Y, bottom = ed.ElementXY(run).Y + run->LH;
  const int middle = CountPixels(b, x0 + 2, top, x1 - 2, bottom, IsBlueish);
  // The selected glyphs cover part of the box, so only a third of its pixels must carry the
  // selection colour.
  EXPECT_GT(middle, (x1 - x0 - 4) * (bottom - top) / 3);
  EXPECT_EQ(CountPixels(b, 0, 0, x0 - 2, b.Height(), IsBlueish), 0);
  EXPECT_EQ(CountPixels(b, x1 + 3, 0, b.Width(), b.Height(), IsBlueish), 0);
  // The selected text itself is drawn in the selection's text colour.
  EXPECT_GT(CountPixels(b, x0 + 2, top, x1 - 2, bottom, [](auto c) { return c == 0xFFFFFFFFu; }), 0);
}

// Runs selected by an earlier paint and left out of the selection since are
// drawn unselected.
TEST_F(RealFonts, RunsLeftOutOfANarrowedSelectionLoseTheSelectionColour) {
  TREElement* first = ed.AddText(u"one ", font);
  ed.AddText(u"two ", font);
  TREElement* last = ed.AddText(u"three", font);
  ed.Selection.FromElement = first;
  ed.Selection.FromChar = 0;
  ed.Selection.ToElement = last;
  ed.Selection.ToChar = 5;
  // The first paint selects all three runs and leaves selection colour past the end of "on".
  const plat::TBitmap all = ed.PaintImage();
  // x1 ends "on", where the narrowed selection will stop at character 2.
  const int x1 = ed.ElementXY(first).X + Width(u"on");
  EXPECT_GT(CountPixels(all, x1 + 3, 0, all.Width(), all.Height(), IsBlueish), 0);
  ed.Selection.ToElement = first;
  ed.Selection.ToChar = 2;
  const plat::TBitmap narrowed = ed.PaintImage();
  EXPECT_GT(CountPixels(narrowed, ed.ElementXY(first).X, 0, x1 - 2, narrowed.Height(), IsBlueish), 0);
  EXPECT_EQ(CountPixels(narrowed, x1 + 3, 0, narrowed.Width(), narrowed.Height(), IsBlueish), 0);
  // With no selection at all, no pixel may keep the selection colour.
  ed.Selection.FromElement = ed.Selection.ToElement = nullptr;
  const plat::TBitmap none = ed.PaintImage();
  EXPECT_EQ(CountPixels(none, 0, 0, none.Width(), none.Height(), IsBlueish), 0);
}

TEST_F(RealFonts, ASpellingErrorIsMarkedInRedAlongTheBottom) {
  ed.AddText(u"fine ", font);
  auto* bad = static_cast<TTextElement*>(ed.AddText(u"wrnog", font));
  bad->Error = true;
  const plat::TBitmap b = ed.PaintImage();
  // XYE.X is the run's right end as set by this paint.
  const int x0 = ed.ElementXY(bad).X, x1 = bad->XYE.X;
  const int lineBottom = ed.ElementXY(bad).Y + bad->LH;
  // The zig-zag runs the width of the word, in the lowest quarter of the line.
  const int red = CountPixels(b, x0, lineBottom - bad->LH / 4, x1, lineBottom + 3, IsReddish);
  // Red must cover at least half as many pixels as the word has columns, so the mark spans the
  // word and is not a dot.
  EXPECT_GT(red, (x1 - x0) / 2);
  EXPECT_EQ(CountPixels(b, 0, 0, x0 - 1, b.Height(), IsReddish), 0);
  // No red in the upper half of the line: the mark runs along the bottom, not through the text.
  EXPECT_EQ(CountPixels(b, x0, 0, x1, lineBottom - bad->LH / 2, IsReddish), 0);
}

TEST_F(RealFonts, AMergeFieldShowsItsNameOnSilver) {
  TREElement* field = ed.AddText(u"Name", font);
  field->SetMergeRef(u"Name");
  const plat::TBitmap b = ed.PaintImage();
  const plat::TPoint at = ed.ElementXY(field);
  // The field is as wide as its name between angle quotation marks, not as its Text, so the
  // painted label differs from the run's content.
  EXPECT_EQ(field->XYE.X - at.X, Width(u"\u00ABName\u00BB"));
  const int silver = CountPixels(b, at.X, at.Y, field->XYE.X, field->XYE.Y, [](auto c) { return c == 0xFFC0C0C0u; });
  EXPECT_GT(silver, (field->XYE.X - at.X) * field->LH / 3);
}

TEST_F(RealFonts, HighlightIsYellowWhateverHighlightColorHolds) {
  TREElement* run = ed.AddText(u"marked", font);
  run->Highlight = true;
  // Green is set so that its absence can be checked over the whole bitmap.
  ed.HighlightColor = 0xFF00FF00;
  const plat::TBitmap b = ed.PaintImage();
  const plat::TPoint at = ed.ElementXY(run);
  EXPECT_GT(CountPixels(b, at.X, at.Y, run->XYE.X, run->XYE.Y, [](auto c) { return c == 0xFFFFFF00u; }), 0);
  EXPECT_EQ(CountPixels(b, 0, 0, b.Width(), b.Height(), [](auto c) { return c == 0xFF00FF00u; }), 0);
}

TEST_F(RealFonts, TheLeftMarginBandHidesTextScrolledUnderIt) {
  // Forty 24-pixel W's overflow the view, so a horizontal scroll bar appears and the text can be
  // scrolled 50 pixels under the 20-pixel margin.
  ed.PageMargin.Horizontal = 20;
  ed.AddText(UString(40, u'W'), font);
  ASSERT_TRUE(ed.Scroller().HorizontalScrollBar()->Visible);
  ed.Scroller().SetHorizontalPosition(50);
  const plat::TBitmap b = ed.PaintImage();
  // The buffer's clip leaves its last row to the control.
  const int clientHeight = static_cast<int>(ed.GetClientHeight());  // above the scroll bar
  // Every pixel in columns 0 to 19 is the band's grey, so scrolled text is covered there.
  EXPECT_EQ(CountPixels(b, 0, 0, 20, clientHeight - 1, [](auto c) { return c != 0xFF808080u; }), 0);
  // Dark pixels right of the band show that the text is still drawn beyond it.
  EXPECT_GT(CountPixels(b, 22, 0, 200, b.Height(), [](auto c) { return plat::RedOf(c) < 60; }), 0);
}

TEST(EditorPaint, GraphicHandlesAreCentredOnTheShrunkCorners) {
  plat::EnsureGuiApplication();
  plat::TFixedTextMeasurer measurer;
  ViewEditor ed(&measurer);
  plat::TBitmap b(130, 80);
  b.Clear(0xFF000000);
  {
    // The block ends the canvas's lifetime before any pixel is read back; the bitmap starts black,
    // so any other colour comes from a handle.
    plat::TCanvas canvas(b, &measurer);
    ed.DrawGraphicHandles(canvas, {10, 10, 110, 60});
  }
  // Centres (10.5, 10.5), (10.5, 59.5), (109.5, 10.5), (109.5, 59.5): the
  // centre of pixel (p, q) is (p + 0.5, q + 0.5), so the pixels mirror
  // around the pixel holding the centre.
  const struct {
    int cx, cy;
  } corners[] = {{10, 10}, {10, 59}, {109, 10}, {109, 59}};
  for (auto c : corners) {
    // Pixels 1 to 5 away on each side match, so each handle is symmetric around the pixel that
    // holds its centre.
    for (int d = 1; d <= 5; ++d) {
      EXPECT_EQ(b.Pixel(c.cx - d, c.cy), b.Pixel(c.cx + d, c.cy)) << c.cx << "," << c.cy << " d=" << d;
      EXPECT_EQ(b.Pixel(c.cx, c.cy - d), b.Pixel(c.cx, c.cy + d)) << c.cx << "," << c.cy << " d=" << d;
    }
    EXPECT_NE(b.Pixel(c.cx + 3, c.cy), b.Pixel(c.cx + 4, c.cy));  // the outline ends the handle at 3
    EXPECT_NE(b.Pixel(c.cx, c.cy), 0xFF000000u);
    // Five pixels out is still black: a handle is narrower than that.
    EXPECT_EQ(b.Pixel(c.cx - 5, c.cy), 0xFF000000u);
  }
}

TEST(EditorPaint, ASelectedPictureGetsSelectionColourAndHandles) {
  plat::TFixedTextMeasurer measurer;
  ViewEditor ed(&measurer, 300, 150);
  ed.AddText(u"ab");
  plat::TBitmap picture(60, 40);
  picture.Clear(0xFF00FF00);
  TREElement* pic = ed.AddImage(picture);
  // Selected marks the picture as the chosen graphic; the selection range over its one position
  // also gives it the selection colour.
  ed.Selected = pic;
  ed.Selection.FromElement = ed.Selection.ToElement = pic;
  ed.Selection.FromChar = 0;
  ed.Selection.ToChar = 1;
  const plat::TBitmap b = ed.PaintImage();
  // The picture's rectangle: (22, 2) to (22 + 64, 2 + 40), shrunk by 2.
  EXPECT_EQ(b.Pixel(40, 20), 0xFF00FF00u);  // the bitmap at its own size
  // (24, 4) is the shrunk rectangle's top-left corner: 22 + 2 and 2 + 2.
  const plat::TAlphaColor corner = b.Pixel(24, 4);
  EXPECT_NE(corner, 0xFF00FF00u);  // a handle over the corner
  EXPECT_NE(corner, kBackground);
}

TEST(EditorPaint, APictureIsDrawnIntoItsRectangleShrunkByTwo) {
  plat::TFixedTextMeasurer measurer;
  ViewEditor ed(&measurer, 300, 150);
  plat::TBitmap picture(60, 40);
  picture.Clear(0xFF00FF00);
  TREElement* pic = ed.AddImage(picture);
  const plat::TBitmap b = ed.PaintImage();
  const int x = ed.ElementXY(pic).X, y = ed.ElementXY(pic).Y;
  // With y at the rectangle's top, rows y + 4 and y + Height - 3 lie inside the rectangle shrunk
  // by 2, while y + 1 and y + Height - 1 lie outside it.
  const TSize size = static_cast<TCustomGraphicElement*>(pic)->Size();
  // Inside the shrunk rectangle the picture shows; its two outer pixel rows stay background.
  EXPECT_EQ(b.Pixel(x + size.Width / 2, y + 4), 0xFF00FF00u);
  EXPECT_EQ(b.Pixel(x + size.Width / 2, y + size.Height - 3), 0xFF00FF00u);
  EXPECT_EQ(b.Pixel(x + size.Width / 2, y + 1), kBackground);
  EXPECT_EQ(b.Pixel(x + size.Width / 2, y + size.Height - 1), kBackground);
}

TEST(EditorPaint, AMissingNamedPictureShowsARedCross) {
  plat::TFixedTextMeasurer measurer;
  ViewEditor ed(&measurer, 300, 150);
  // A 50 by 50 picture whose name finds no image.
  TREElement* np = ed.AddNamedPicture(50, 50, u"nowhere");
  const plat::TBitmap b = ed.PaintImage();
  const int x = ed.ElementXY(np).X, y = ed.ElementXY(np).Y;
  // Both diagonals of the rectangle shrunk by 2.
  EXPECT_TRUE(IsReddish(b.Pixel(x + 25, y + 25)));
  EXPECT_TRUE(IsReddish(b.Pixel(x + 12, y + 12)) || IsReddish(b.Pixel(x + 12, y + 11)));
  EXPECT_TRUE(IsReddish(b.Pixel(x + 37, y + 12)) || IsReddish(b.Pixel(x + 37, y + 11)));
}

TEST(EditorPaint, ThePageTakesTheEditorsBackgroundColour) {
  plat::TFixedTextMeasurer measurer;
  ViewEditor ed(&measurer, 200, 60);
  EXPECT_EQ(ed.Color, 0xFFFFFFFFu);
  TREElement* run = ed.AddText(u"a");
  ed.Caret.Element = run;
  ed.Caret.SetCharIndex(1);
  ed.CaretToSelection();
  // After CaretToSelection the selection is empty, so the selection background fills the page even
  // though Color stays white.
  ed.SetSelectionBkColor(0xFFFF0000u);  // nothing selected: the whole background
  const plat::TBitmap b = ed.PaintImage();
  EXPECT_EQ(b.Pixel(100, 40), 0xFFFF0000u);
}

TEST(EditorPaint, ReadOnlyDrawsNoCaret) {
  plat::TFixedTextMeasurer measurer;
  ViewEditor ed(&measurer, 200, 60);
  ed.AddText(u"a");
  ed.Caret.Element = ed.FirstElement();
  ed.Caret.SetCharIndex(0);
  ed.Caret.Color = 0xFFFF0000;
  ed.FontColor = 0xFFFF0000;
  plat::TBitmap shown = ed.PaintImage();
  // The test reads red in columns 0 to 9 as the caret at the run's start.
  EXPECT_GT(CountPixels(shown, 0, 0, 10, 60, IsReddish), 0);
  ed.SetReadOnly(true);
  plat::TBitmap hidden = ed.PaintImage();
  EXPECT_EQ(CountPixels(hidden, 0, 0, 10, 60, IsReddish), 0);
}

TEST(EditorPaint, ABlinkShowsTheBufferAgainWithoutTheCaret) {
  plat::TFixedTextMeasurer measurer;
  ViewEditor ed(&measurer, 200, 60);
  TREElement* run = ed.AddText(u"a");
  ed.Caret.Element = run;
  ed.Caret.SetCharIndex(0);
  ed.FontColor = 0xFFFF0000;
  EXPECT_GT(CountPixels(ed.PaintImage(), 0, 0, 10, 60, IsReddish), 0);
  ed.BlinkCaret();
  // Changing the text and emptying the measurer's record show that the paint after a blink copies
  // the buffer without laying out or measuring again.
  run->Text = u"changed";  // not laid out again during a blink
  measurer.Measured.clear();
  EXPECT_EQ(CountPixels(ed.PaintImage(), 0, 0, 10, 60, IsReddish), 0);
  EXPECT_TRUE(measurer.Measured.empty());
  // A second blink brings the caret back.
  ed.BlinkCaret();
  EXPECT_GT(CountPixels(ed.PaintImage(), 0, 0, 10, 60, IsReddish), 0);
}

}  // namespace

#include "DocumentFileSupport.h"

namespace richedit::test {
namespace {

// The columns just left of each text label's item text, on its line, hold
// no ink of the label: the label keeps its gap. Empty when every one does.
std::string LabelsTouchingText(ViewEditor& ed) {
  // The caret, at the document's end, draws nowhere near a label.
  ed.SetCaret(TCaretPos::cpEndDoc);
  // Collapsing the selection keeps selection colour out of the label columns.
  ed.CaretToSelection();
  const plat::TBitmap painted = ed.PaintImage();
  std::string touching;
  // Looks at each bullet element followed directly by a text element.
  for (int32_t i = 0; i + 1 < ed.ElementCount(); ++i) {
    const auto* b = dynamic_cast<const TBulletElement*>(ed.ElementAt(i));
    const TREElement* text = ed.ElementAt(i + 1);
    // Bullet types below btNumber are skipped; only the others are checked for a text label.
    if (!b || b->Type < TBulletType::btNumber || !Is<TTextElement>(text)) continue;
    const plat::TPoint at = ed.ElementXY(text);
    // The two columns just left of the item text count as ink where red, green and blue are all
    // under 110.
    const int ink = CountPixels(painted, at.X - 2, at.Y, at.X, at.Y + text->LH, [](plat::TAlphaColor c) {
      return plat::RedOf(c) < 110 && plat::GreenOf(c) < 110 && plat::BlueOf(c) < 110;
    });
    // Each offending line is reported as its label followed by its text, one per line.
    if (ink > 0) touching += plat::ToUtf8(BulletLabelText(*b)) + plat::ToUtf8(text->Text) + "\n";
  }
  return touching;
}

TEST(EditorPaint, AListLabelKeepsItsGapAfterAnUndoAndPastNine) {
  ViewEditor ed(nullptr, 800, 1200);
  plat::TMemoryStream stream;
  NativeStreamOfRtf(std::string(DVX_TEST_DATA_DIR) + "/richedit/import/lists.rtf", stream);
  stream.SetPosition(0);
  ed.LoadFromStream(stream);
  // ContentHeight is called after each change, its result discarded, before the labels are
  // checked.
  ed.ContentHeight();
  EXPECT_EQ(LabelsTouchingText(ed), "");
  // A letter typed after the last paragraph, taken back.
  ed.SetCaret(static_cast<int32_t>(ed.PlainText().find(u"End.")) + 4);
  ed.CaretToSelection();
  // ArmUndo before the keystroke, so the typed letter can be taken back.
  ed.ArmUndo();
  ed.KeyDown(0, u'x', TShiftState{});
  ed.KeyUp();
  ed.ContentHeight();
  ed.Undo();
  ed.ContentHeight();
  EXPECT_EQ(LabelsTouchingText(ed), "");

  // Twelve paragraphs numbered: "10." and on are wider than "9.".
  ViewEditor numbered(nullptr, 800, 1200);
  for (int k = 1; k <= 12; ++k) {
    numbered.AddText(u"paragraph " + plat::IntToStr(k));
    numbered.AddLineBreak();
  }
  numbered.SelectAll();
  // Numbering twelve paragraphs gives labels "1." to "12."; the two-digit ones must still keep
  // their gap.
  numbered.SetSelectionBullets(TBulletType::btNumber);
  numbered.ContentHeight();
  EXPECT_EQ(LabelsTouchingText(numbered), "");
  // Undo then Redo puts the numbering back; the labels must keep their gap again.
  numbered.Undo();
  numbered.Redo();
  numbered.ContentHeight();
  EXPECT_EQ(LabelsTouchingText(numbered), "");
}

}  // namespace
}  // namespace richedit::test
