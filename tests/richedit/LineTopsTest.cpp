// The tree of line heights against a plain list of heights summed line by
// line, and an editor whose lines above move: what hit testing and the
// caret find below an edit, against a control that lays out every line.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "richedit/EditorTestSupport.h"
#include "richedit/EditorViewSupport.h"
#include "richedit/LineTops.h"

namespace richedit::test {
namespace {

// The tree's answers against a list of heights summed line by line.
void ExpectSameTops(const TLineTops& tops, const std::vector<TLineTops::TId>& ids,
                    const std::vector<int32_t>& heights, int32_t base) {
  ASSERT_TRUE(tops.Check(ids, heights));
  ASSERT_EQ(tops.Count(), ids.size());
  int32_t top = base;
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_EQ(tops.Top(ids[i]), top) << "line " << i;
    top += heights[i];
  }
  ASSERT_EQ(tops.Bottom(), top);
}

// The first line whose bottom lies below y, by walking the list.
size_t WalkFirstEndingBelow(const std::vector<int32_t>& heights, int32_t base, int32_t y) {
  int32_t bottom = base;
  for (size_t i = 0; i < heights.size(); ++i)
    if ((bottom += heights[i]) > y) return i;
  return heights.size();
}

TEST(LineTops, RandomReplacesAndResizesMatchASumOverTheLines) {
  std::mt19937 random(1105);
  TLineTops tops;
  const int32_t base = 7;
  tops.SetBase(base);
  std::vector<TLineTops::TId> ids;
  std::vector<int32_t> heights;
  auto height = [&] { return static_cast<int32_t>(random() % 40); };  // 0 too: an empty line
  for (int step = 0; step < 3000; ++step) {
    const size_t n = ids.size();
    switch (random() % 4) {
      case 0:
      case 1: {
        // Lines [at, at + removed) replaced by `added` new ones: put in,
        // taken out, or both (what a layout pass does).
        const size_t at = n ? random() % (n + 1) : 0;
        const size_t removed = std::min<size_t>(random() % 4, n - at);
        const size_t added = step < 200 ? 1 + random() % 30 : random() % 4;
        std::vector<TLineTops::TId> fresh;
        std::vector<int32_t> freshHeights;
        for (size_t k = 0; k < added; ++k) {
          fresh.push_back(tops.NewLine());
          freshHeights.push_back(height());
        }
        tops.Replace(at, removed, fresh.data(), freshHeights.data(), added);
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(at),
                  ids.begin() + static_cast<std::ptrdiff_t>(at + removed));
        heights.erase(heights.begin() + static_cast<std::ptrdiff_t>(at),
                      heights.begin() + static_cast<std::ptrdiff_t>(at + removed));
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
        heights.insert(heights.begin() + static_cast<std::ptrdiff_t>(at), freshHeights.begin(), freshHeights.end());
        break;
      }
      case 2:
        if (n) {
          const size_t at = random() % n;
          heights[at] = height();
          tops.SetHeight(ids[at], heights[at]);
        }
        break;
      default:
        if (n) {
          // A top read between changes: the tree keeps the last one asked for.
          const size_t at = random() % n;
          (void)tops.Top(ids[at]);
        }
        break;
    }
    if (step % 50 == 0 || step > 2950) {
      ASSERT_NO_FATAL_FAILURE(ExpectSameTops(tops, ids, heights, base)) << step;
    }
    const int32_t y = base - 3 + static_cast<int32_t>(random() % static_cast<uint32_t>(tops.Bottom() - base + 6));
    ASSERT_EQ(tops.FirstEndingBelow(y), WalkFirstEndingBelow(heights, base, y)) << "step " << step << " y " << y;
  }
  EXPECT_GT(ids.size(), 500u);
  // A line taken out is no line: its id gives no top and takes no height.
  const TLineTops::TId gone = ids.front();
  tops.Replace(0, 1, nullptr, nullptr, 0);
  EXPECT_FALSE(tops.Holds(gone));
  EXPECT_EQ(tops.Top(gone), 0);
  tops.SetHeight(gone, 99);
  ids.erase(ids.begin());
  heights.erase(heights.begin());
  ASSERT_NO_FATAL_FAILURE(ExpectSameTops(tops, ids, heights, base));
  // Ids never handed out, and the empty tree.
  EXPECT_EQ(tops.Top(0), 0);
  EXPECT_EQ(tops.Top(1u << 30), 0);
  tops.Clear();
  EXPECT_EQ(tops.Count(), 0u);
  EXPECT_EQ(tops.Bottom(), base);
  EXPECT_EQ(tops.FirstEndingBelow(0), 0u);
}

// A full layout pass builds the tree of a whole book at once, its lines
// numbered 1 to n; the lines an edit makes then take other ids.
TEST(LineTops, AManyLinedTreeBuiltAtOnceTakesEditsAfter) {
  TLineTops tops;
  tops.Replace(0, 0, nullptr, nullptr, 0);
  (void)tops.NewLine();  // what a layout before left: gone with Assign
  std::vector<TLineTops::TId> ids;
  std::vector<int32_t> heights;
  for (int i = 0; i < 200000; ++i) {
    ids.push_back(static_cast<TLineTops::TId>(i + 1));
    heights.push_back(10 + i % 7);
  }
  tops.Assign(heights);
  ASSERT_NO_FATAL_FAILURE(ExpectSameTops(tops, ids, heights, 0));
  // One line taller moves every later line.
  tops.SetHeight(ids[5], heights[5] + 100);
  heights[5] += 100;
  EXPECT_EQ(tops.Top(ids.back()), tops.Bottom() - heights.back());
  // Two lines in place of one near the top.
  const TLineTops::TId fresh[] = {tops.NewLine(), tops.NewLine()};
  const int32_t freshHeights[] = {30, 0};
  for (TLineTops::TId id : fresh) EXPECT_GT(id, 200000u);
  tops.Replace(9, 1, fresh, freshHeights, 2);
  ids.erase(ids.begin() + 9);
  heights.erase(heights.begin() + 9);
  ids.insert(ids.begin() + 9, std::begin(fresh), std::end(fresh));
  heights.insert(heights.begin() + 9, std::begin(freshHeights), std::end(freshHeights));
  ASSERT_NO_FATAL_FAILURE(ExpectSameTops(tops, ids, heights, 0));
}

// Paragraphs of two runs, many lines.
void FillLines(TDvxRichEditorBase& ed, int paragraphs) {
  ed.BeginUpdate();
  for (int p = 0; p < paragraphs; ++p) {
    ed.AddText(u"line " + plat::IntToStr(p) + u" with words ");
    TFont big = ed.Font;
    big.Size = p % 5 == 0 ? 20 : ed.Font.Size;
    ed.AddText(u"and more words to wrap it at times", big);
    ed.AddLineBreak();
  }
  ed.EndUpdate();
}

// Edits near the top of a long document move every line below without the
// elements there being written: where they are, what a click finds there
// and where the caret goes are those of a control that lays out every line.
TEST(LineTops, ClicksAndTheCaretBelowEditsAboveManyLinesMatchAFullLayout) {
  FakeMeasurer measurer;
  ViewEditor ed(&measurer, 300, 200), full(&measurer, 300, 200);
  FillLines(ed, 1500);
  FillLines(full, 1500);
  ed.RefreshAll();
  TDvxRichEditor::UseIncrementalLayout = false;
  full.RefreshAll();
  TDvxRichEditor::UseIncrementalLayout = true;
  std::mt19937 random(7);
  const int32_t passes = ed.IncrementalPasses();
  for (int step = 0; step < 24; ++step) {
    // An edit in the first paragraphs: Enter, Delete, a taller or a shorter line.
    const int32_t at = static_cast<int32_t>(random() % 200);
    auto edit = [&](ViewEditor& e) {
      e.SetCaret(at);
      e.CaretToSelection();
      switch (step % 4) {
        case 0: e.BreakParagraph(); break;
        case 1: e.DeleteCharAt(false); break;
        case 2: e.InsertText(u"TALL words put in "); break;
        default: e.DeleteCharAt(true); break;
      }
      e.UpdateScrollRange();
    };
    TDvxRichEditor::UseIncrementalLayout = false;
    edit(full);
    TDvxRichEditor::UseIncrementalLayout = true;
    edit(ed);
    ASSERT_EQ(ed.ElementCount(), full.ElementCount());
    // Elements far below the edit: the same points.
    for (int k = 0; k < 20; ++k) {
      const int32_t i = ed.ElementCount() - 1 - static_cast<int32_t>(random() % 2000);
      ASSERT_EQ(ed.ElementXY(ed.ElementAt(i)), full.ElementXY(full.ElementAt(i))) << "step " << step << " element " << i;
    }
    // A click on a line far below, scrolled there: the same element and
    // character, and the caret painted at the same point.
    const int32_t target = ed.ElementCount() - 1 - static_cast<int32_t>(random() % 1500);
    const plat::TPoint p = full.ElementXY(full.ElementAt(target));
    for (ViewEditor* e : {&ed, &full}) {
      e->SetScrollTop(std::max(0, p.Y - 80));
      (void)e->PaintImage();
    }
    ASSERT_EQ(ed.Scroller().TopLeft(), full.Scroller().TopLeft());
    const int32_t scrollY = full.Scroller().TopLeft().Y;
    bool selected = false;
    ed.XYToCaret(p.X + 5, p.Y - scrollY + 4, false, selected);
    full.XYToCaret(p.X + 5, p.Y - scrollY + 4, false, selected);
    ASSERT_NE(ed.Caret.Element, nullptr);
    ASSERT_EQ(ed.IndexOfElement(ed.Caret.Element), full.IndexOfElement(full.Caret.Element)) << "step " << step;
    ASSERT_EQ(ed.Caret.CharIndex, full.Caret.CharIndex) << "step " << step;
    (void)ed.PaintImage();
    (void)full.PaintImage();
    ASSERT_EQ(ed.Caret.XY, full.Caret.XY) << "step " << step;
    EXPECT_GE(ed.Caret.XY.Y, p.Y - 40);
  }
  EXPECT_GT(ed.IncrementalPasses() - passes, 20);
}

}  // namespace
}  // namespace richedit::test
