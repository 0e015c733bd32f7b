#include <gtest/gtest.h>

#include <cmath>

#include "EditorViewSupport.h"

using namespace richedit;
using richedit::test::ViewEditor;

namespace {

// 10 pixels per character, 18-pixel lines for the 12-pixel editor font.
struct FixedView : ::testing::Test {
  plat::TFixedTextMeasurer measurer{10, 1.5f};
  ViewEditor ed{&measurer};
  bool selected = false;
  void SetUp() override { ed.Font.Size = 12; }

  void Click(int x, int y) {
    ed.PaintImage();  // positions come from the last paint
    ed.XYToCaret(x, y, false, selected);
  }
};

TEST_F(FixedView, PictureHalvesGiveBeforeAndAfter) {
  ed.AddText(u"ab");
  plat::TBitmap picture(40, 20);
  picture.Clear(0xFF00FF00);
  TREElement* pic = ed.AddImage(picture);
  Click(22 + 30, 10);  // the picture starts at 22 and is 44 wide
  EXPECT_EQ(ed.Caret.Element, pic);
  EXPECT_EQ(ed.Caret.CharIndex, 1);
  Click(22 + 10, 10);
  EXPECT_EQ(ed.Caret.Element, pic);
  EXPECT_EQ(ed.Caret.CharIndex, 0);
  EXPECT_EQ(ed.Selection.FromElement, pic);  // the selection collapses onto the caret
}

TEST_F(FixedView, BelowADocumentEndingInALineBreak) {
  ed.AddText(u"ab");
  TREElement* br = ed.AddLineBreak();
  Click(5, 150);
  EXPECT_EQ(ed.Caret.Element, br);
  EXPECT_EQ(ed.Caret.CharIndex, 1);
}

TEST_F(FixedView, InsideAWordTheNearestBoundary) {
  TREElement* run = ed.AddText(u"abcd efgh");
  const struct {
    int x, index;
  } cases[] = {
      {2 + 50 + 13, 6},  // 3 px into "f": boundary before "f" is nearer... after "e"
      {2 + 50 + 16, 7},
      {2 + 50 + 4, 5},
      {2 + 3, 0},  // left half of the first character
      {2 + 8, 1},
      {0, 0},      // left of the run
      {300, 9},    // right of its end on its last line
  };
  for (auto c : cases) {
    Click(c.x, 8);
    EXPECT_EQ(ed.Caret.Element, run);
    EXPECT_EQ(ed.Caret.CharIndex, c.index) << c.x;
  }
}

TEST_F(FixedView, WrappedLinesAreHitOnTheirOwnRow) {
  ed.SetSize(130, 200);
  TREElement* run = ed.AddText(u"abcd efgh ijkl");
  Click(2 + 25, 20 + 8);  // second line, in "ijkl"
  EXPECT_EQ(ed.Caret.Element, run);
  EXPECT_EQ(ed.Caret.CharIndex, 10 + 2);
}

TEST_F(FixedView, TestingTheSelectionNeverMovesTheCaret) {
  TREElement* run = ed.AddText(u"abcd efgh");
  ed.AddTab();
  ed.AddText(u"x");
  ed.AddLineBreak();
  ed.Caret.Element = run;
  ed.Caret.SetCharIndex(1);
  ed.Selection.FromElement = ed.Selection.ToElement = run;
  ed.Selection.FromChar = 2;
  ed.Selection.ToChar = 7;
  ed.PaintImage();
  for (auto [x, y] : {std::pair{2 + 35, 8}, std::pair{2 + 95, 8}, std::pair{5, 190}, std::pair{2 + 85, 8}}) {
    bool isSelected = false;
    ed.XYToCaret(x, y, true, isSelected);
    EXPECT_EQ(ed.Caret.Element, run);
    EXPECT_EQ(ed.Caret.CharIndex, 1);
    EXPECT_EQ(ed.Selection.FromChar, 2);
    if (x == 2 + 35) {
      EXPECT_TRUE(isSelected);
    }
    if (x == 2 + 85) {
      EXPECT_FALSE(isSelected);
    }
  }
}

TEST_F(FixedView, NegativeCoordinatesCountAsTwo) {
  ed.AddText(u"abcd");
  ed.AddLineBreak();
  ed.AddText(u"efgh");
  auto caretAt = [&](int x, int y) {
    Click(x, y);
    return std::pair{ed.Caret.Element, ed.Caret.CharIndex};
  };
  EXPECT_EQ(caretAt(-50, 28), caretAt(2, 28));
  EXPECT_EQ(caretAt(27, -50), caretAt(27, 2));
  EXPECT_EQ(caretAt(-1, -1), caretAt(2, 2));
}

TEST_F(FixedView, ClickLeftOfAListItemTakesTheCaretAfterItsBullet) {
  ed.AddText(u"intro");
  ed.AddLineBreak();
  ed.AppendElement(std::make_unique<TBulletStart>());
  TREElement* bullet = ed.AppendElement(std::make_unique<TBulletElement>());
  bullet->Indent = 20;
  ed.AddText(u"item");
  ed.AppendElement(std::make_unique<TBulletEnd>());
  ed.PaintImage();
  ASSERT_EQ(ed.ElementXY(bullet), (plat::TPoint{22, 20}));
  Click(10, 20 + 8);  // on the bullet start, left of the item
  EXPECT_EQ(ed.Caret.Element, bullet);
  EXPECT_EQ(ed.Caret.CharIndex, 1);
}

TEST_F(FixedView, CaretColourOverASelection) {
  TREElement* run = ed.AddText(u"abcd efgh");
  ed.Caret.Element = run;
  ed.Caret.SetCharIndex(3);
  ed.Selection.FromElement = ed.Selection.ToElement = run;
  ed.Selection.FromChar = 1;
  ed.Selection.ToChar = 5;
  // With the defaults the selection text is white like the page, so the
  // caret turns black.
  ed.PaintImage();
  EXPECT_EQ(ed.Caret.Color, 0xFF000000u);
  ed.SelectionTextColor = 0xFFFFFF00u;
  ed.PaintImage();
  EXPECT_EQ(ed.Caret.Color, ed.SelectionTextColor);
  EXPECT_EQ(ed.Caret.XY, (plat::TPoint{2 + 30, 2}));

  ed.Selection.ToChar = 1;  // empty: the font colour, which equals the background here
  ed.FontColor = 0xFF123456;
  ed.Color = 0xFF123456;
  ed.PaintImage();
  EXPECT_EQ(ed.Caret.Color, 0xFF000000u);
}

TEST_F(FixedView, WordUnderAPoint) {
  TREElement* run = ed.AddText(u"hello world, again");
  plat::TBitmap picture(20, 20);
  ed.AddImage(picture);
  ed.PaintImage();
  const int32_t toBefore = ed.Selection.ToChar;
  EXPECT_EQ(ed.WordAtXY(2 + 75, 8), u"world");
  EXPECT_EQ(ed.XYToWord(2 + 75, 8), u"world, ");
  EXPECT_EQ(ed.WordAtXY(2 + 185, 8), u"");  // over the picture
  EXPECT_EQ(ed.Selection.ToChar, toBefore);  // asking selects nothing
  EXPECT_EQ(ed.SelectWordAtXY(2 + 15, 8), u"hello");
  EXPECT_EQ(ed.Selection.FromElement, run);
  EXPECT_EQ(ed.Selection.FromChar, 0);
  EXPECT_EQ(ed.Selection.ToChar, 5);
}

TEST_F(FixedView, DraggingASelectionHandleMovesOneEnd) {
  TREElement* run = ed.AddText(u"abcdefghijkl");
  ed.Selection.FromElement = ed.Selection.ToElement = run;
  ed.Selection.FromChar = 2;
  ed.Selection.ToChar = 8;
  ed.PaintImage();
  int x = 2 + 40, y = 8;
  ed.UpdateSelectionPoint(true, x, y);  // the start handle to character 4
  EXPECT_EQ(ed.Selection.FromChar, 4);
  EXPECT_EQ(ed.Selection.ToChar, 8);
  x = 2 + 100;
  y = 8;
  ed.UpdateSelectionPoint(false, x, y);  // the end handle to character 10
  EXPECT_EQ(ed.Selection.FromChar, 4);
  EXPECT_EQ(ed.Selection.ToChar, 10);
  EXPECT_EQ(ed.Caret.CharIndex, 10);
}

TEST_F(FixedView, CharacterPositionsStayInsideTheText) {
  TREElement* run = ed.AddText(u"abcd");
  EXPECT_EQ(ed.CharIndexAtOffset(run, u"abcd", 1), 0);
  EXPECT_EQ(ed.CharIndexAtOffset(run, u"abcd", 14), 1);
  EXPECT_EQ(ed.CharIndexAtOffset(run, u"abcd", 16), 2);
  EXPECT_EQ(ed.CharIndexAtOffset(run, u"abcd", 500), 4);  // never past the end
  EXPECT_EQ(ed.CharIndexAtOffset(ed.AddLineBreak(), u"abcd", 20), 0);
}

TEST_F(FixedView, ARunWhollyInsideTheSelectionIsSelected) {
  TREElement* a = ed.AddText(u"aaaa ");
  TREElement* b = ed.AddText(u"bbbb ");
  TREElement* c = ed.AddText(u"cccc");
  ed.Selection.FromElement = a;
  ed.Selection.FromChar = 2;
  ed.Selection.ToElement = c;
  ed.Selection.ToChar = 2;
  ed.PaintImage();
  ASSERT_TRUE(b->Selected);
  bool isSelected = false;
  ed.XYToCaret(2 + 50 + 15, 8, true, isSelected);
  EXPECT_TRUE(isSelected);
  ed.XYToCaret(2 + 100 + 35, 8, true, isSelected);  // in "cccc" after the end
  EXPECT_FALSE(isSelected);
}

TEST_F(FixedView, CaretAfterATabStandsAtTheTabStop) {
  ed.AddText(u"abc");  // ends at 32: the tab runs to 100
  TREElement* tab = ed.AddTab();
  ed.Caret.Element = tab;
  ed.Caret.SetCharIndex(1);
  ed.PaintImage();
  EXPECT_EQ(ed.Caret.XY, (plat::TPoint{100, 2}));
}

TEST_F(FixedView, CaretHeightFollowsTheFontBeforeIt) {
  auto caretRows = [&] {
    ed.Caret.Color = 0xFFFF0000;
    ed.FontColor = 0xFFFF0000;
    const plat::TBitmap b = ed.PaintImage();
    int first = -1, last = -1;
    for (int y = 0; y < b.Height(); ++y)
      if (richedit::test::CountPixels(b, 0, y, b.Width(), y + 1, richedit::test::IsReddish) > 0) {
        if (first < 0) first = y;
        last = y;
      }
    return last - first + 1;
  };
  TFont big = ed.Font;
  big.Size = 24;  // 36-pixel lines
  ed.AddText(u"ab", big);
  TREElement* br = ed.AddLineBreak();
  ed.Caret.Element = br;
  ed.Caret.SetCharIndex(0);
  EXPECT_EQ(caretRows(), 36 - 1);  // from the line's base - 1 up to base - height

  plat::TBitmap picture(20, 20);
  TREElement* pic = ed.AddImage(picture);
  pic->Font.Size = 40;  // 60-pixel sample height
  ed.Caret.Element = pic;
  EXPECT_EQ(caretRows(), 60 - 1);
}

// Layout keeps word starts and widths in 16 bits where they fit: a run
// longer than that, with a word wider than that, lays out and places the
// caret as a short one does.
TEST_F(FixedView, CaretAtTheEndOfARunLongerThanSixteenBitsCount) {
  UString text = u"ab " + UString(7000, u'x') + u" ";  // a word 70,010 pixels wide
  while (text.size() < 70000) text += u"cd ";
  text += u"end";
  TREElement* run = ed.AddText(text);
  const TLineResult wide = ed.MeasureLine(0, 20, 0, 1, 398);
  EXPECT_EQ(wide.NextWords, 2);
  EXPECT_EQ(wide.Width, 2 + 70010);
  ed.Caret.Element = run;
  ed.Caret.SetCharIndex(static_cast<int32_t>(text.size()));
  ed.Caret.XY = {-1, -1};
  ed.ScrollToCaret();
  ed.PaintImage();
  // Where the caret stands after "end", as the characters before it on its
  // line count (each 10 pixels), and on the run's last line.
  EXPECT_EQ(ed.Caret.XY.X, run->XYE.X);
  EXPECT_EQ(ed.Caret.XY.X, 2 + (run->XYE.X - 2) / 10 * 10);
  EXPECT_GT(run->XYE.X, 2 + 30);
}

// Layout keeps word widths in one byte where all of a run's fit, else in
// two or four: a run with a word wider than a byte, or than two, breaks its
// line after the same word as a run of narrow words and places the caret
// at its end as the characters before it count.
TEST_F(FixedView, RunsOfWordsOfEveryWidthBreakWhereTheirWordsEnd) {
  struct Case {
    const char* name;
    UString text;
    int32_t available, nextWords, width;  // the line's words and width (2 pixels of offset)
  };
  const UString wide(30, u'w'), wider(7000, u'W');
  const std::vector<Case> cases = {
      {"narrow, all fit", u"ab cd ef", 398, 0, 2 + 80},
      {"narrow, broken", u"ab cd ef gh ij", 100, 3, 2 + 90},
      {"a word over a byte, all fit", u"ab " + wide + u" cd", 398, 0, 2 + 30 + 310 + 20},
      {"a word over a byte, broken", u"ab " + wide + u" cd ef", 360, 2, 2 + 30 + 310},
      {"a word over two bytes, broken", u"ab " + wider + u" cd", 398, 1, 2 + 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ed.Clear();
    TREElement* run = ed.AddText(c.text);
    const TLineResult line = ed.MeasureLine(0, 0, 0, 0, c.available);
    EXPECT_EQ(line.NextIndex, c.nextWords == 0 ? 1 : 0);
    EXPECT_EQ(line.NextWords, c.nextWords);
    EXPECT_EQ(line.Width, c.width);
    ed.Caret.Element = run;
    ed.Caret.SetCharIndex(static_cast<int32_t>(c.text.size()));
    ed.Caret.XY = {-1, -1};
    ed.ScrollToCaret();
    ed.PaintImage();
    EXPECT_EQ(ed.Caret.XY.X, run->XYE.X);
    EXPECT_EQ(ed.Caret.XY.X, 2 + (run->XYE.X - 2) / 10 * 10);
  }
}

TEST(EditorHitTestRealFonts, ClickInsideAWordPicksTheNearestBoundary) {
  plat::TQtTextMeasurer measurer;
  ViewEditor ed(&measurer);
  TFont font = ed.Font;
  font.Size = 24;
  TREElement* run = ed.AddText(u"Wimpy wall", font);
  ed.PaintImage();
  // Boundaries of "Wimpy" from the measurer; a click just left of the
  // middle between two boundaries takes the left one, just right the right.
  const plat::TFont pf = ToPlatFont(font);
  for (int k = 0; k < 5; ++k) {
    const float a = measurer.TextExtent(pf, UStringView(u"Wimpy").substr(0, k)).Width;
    const float b = measurer.TextExtent(pf, UStringView(u"Wimpy").substr(0, k + 1)).Width;
    const float mid = ed.ElementXY(run).X + (a + b) / 2;
    bool sel = false;
    ed.XYToCaret(static_cast<int>(std::floor(mid - 1)), ed.ElementXY(run).Y + 10, false, sel);
    EXPECT_EQ(ed.Caret.CharIndex, k) << k;
    ed.XYToCaret(static_cast<int>(std::ceil(mid + 1)), ed.ElementXY(run).Y + 10, false, sel);
    EXPECT_EQ(ed.Caret.CharIndex, k + 1) << k;
  }
}

}  // namespace
