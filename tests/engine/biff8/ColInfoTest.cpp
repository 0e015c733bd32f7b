// Column runs: the run-length list, the column edits, COLINFO and DEFCOLWIDTH.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "engine/biff8/ColInfo.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"

namespace dzv {
namespace {

// xls limits for the test's lifetime: the lists end at column 256.
class XlsMode {
 public:
  // Remembers the mode in force and switches to mode 1. The destructor puts the saved mode back
  // even when an ASSERT ends the test early.
  XlsMode() : saved_(FileFormatMode()) { SetFileFormatMode(1); }
  ~XlsMode() { SetFileFormatMode(saved_); }

 private:
  // The mode read at construction, which the destructor restores.
  int32_t saved_;
};

// One run's fields copied out, so a whole list can be compared in a single EXPECT_EQ through the
// defaulted equality.
struct ColRun {
  int32_t First, Last, Width, XF, Options;
  friend bool operator==(const ColRun&, const ColRun&) = default;
};

// Copies the runs in the list's own order, index 0 to Count() - 1.
std::vector<ColRun> Runs(const TColInfoList& list) {
  std::vector<ColRun> r;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TColInfo& c = list.Items(i);
    r.push_back({c.First, c.Last, c.Width, c.XF, c.Options});
  }
  return r;
}

// Adds a run with XF 0 and options 0. The tests below expect such runs to read back with Options
// 2.
void AddRun(TColInfoList& list, int32_t first, int32_t last, int32_t width) {
  list.SetColInfo(std::make_unique<TColInfo>(first, last, width, 0, 0, false));
}

// Inserting one column at 10 cuts 8..12 into 8..9 and 11..13, leaving column 10 without a run, and
// shifts 14..17 to 15..18. Deleting the column again brings the halves back together as 8..12,
// because equal touching runs join.
TEST(ColInfo, InsertingAndDeletingAColumnSplitsAndJoinsRuns) {
  XlsMode mode;
  TColInfoList list;
  AddRun(list, 8, 12, 3000);
  AddRun(list, 14, 17, 4000);
  const TXlsCellRange col10 = TXlsCellRange::Create(0, 10, 0, 10);
  list.InsertCols(col10, 1);
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{8, 9, 3000, 0, 2}, {11, 13, 3000, 0, 2}, {15, 18, 4000, 0, 2}}));
  list.InsertCols(col10, -1);
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{8, 12, 3000, 0, 2}, {14, 17, 4000, 0, 2}}));
}

// Moving the range 200..209 right by 6 would pass the column limit, so InsertCols throws message
// 50, and the run 8..12 is unchanged afterwards.
TEST(ColInfo, InsertingPastTheLastColumnIsMessage50AndChangesNothing) {
  XlsMode mode;
  TColInfoList list;
  AddRun(list, 8, 12, 3000);
  try {
    list.InsertCols(TXlsCellRange::Create(0, 200, 0, 209), 6);
    FAIL();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(50, e.MessageId);
  }
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{8, 12, 3000, 0, 2}}));
}

TEST(ColInfo, ColInfoToTheLastColumnRunsToTheEndAndIsWrittenTo256) {
  // A last column of 255 or of 256 in the record, read in either format mode, ends the run at
  // MaxColumn() + 1.
  for (int32_t fileLast : {255, 256}) {
    for (int32_t formatMode : {1, 0}) {
      // The mode changes inside the loop, so it is saved and restored by hand rather than through
      // XlsMode.
      const int32_t saved = FileFormatMode();
      SetFileFormatMode(formatMode);
      TColInfoList list;
      // Body: first 0, last fileLast, width 0x0924 (2340), XF 0x0F (15), options 0.
      TColInfoRecord record(TColInfoRecord::kId,
                            {0, 0, static_cast<uint8_t>(fileLast), static_cast<uint8_t>(fileLast >> 8), 0x24, 0x09,
                             0x0F, 0, 0, 0, 0, 0},
                            nullptr);
      list.AddRecord(record);
      EXPECT_EQ(Runs(list), (std::vector<ColRun>{{0, DzvConsts::MaxColumn() + 1, 2340, 15, 0}}));
      // Writing happens in mode 1, whatever mode the record was read in.
      SetFileFormatMode(1);
      TCollectingStream out;
      list.SaveToStream(out, nullptr);
      // DEFCOLWIDTH (0x55, 2 bytes, 8 characters) comes first, then COLINFO (0x7D, 12 bytes),
      // whose last-column bytes 0, 1 mean 256.
      EXPECT_EQ(out.Bytes, (plat::TBytes{0x55, 0, 2, 0, 8, 0, 0x7D, 0, 12, 0, 0, 0, 0, 1, 0x24, 9, 0x0F, 0, 0, 0, 0, 0}));
      // TotalSize must predict the 22 bytes written: 6 for DEFCOLWIDTH plus 16 for COLINFO.
      EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), list.TotalSize());
      SetFileFormatMode(saved);
    }
  }
}

TEST(ColInfo, ImpossibleColInfoRecordsAreIgnored) {
  XlsMode mode;
  TColInfoList list;
  // Last before first; a body too short to hold the fields.
  list.AddRecord(TColInfoRecord(TColInfoRecord::kId, {5, 0, 4, 0, 0, 1, 0, 0, 0, 0, 0, 0}, nullptr));
  list.AddRecord(TColInfoRecord(TColInfoRecord::kId, {1, 0, 2}, nullptr));
  // Neither record makes a run.
  EXPECT_EQ(0, list.Count());
}

TEST(ColInfo, HidingAndShowingAColumnWithoutARun) {
  XlsMode mode;
  TColInfoList list;
  // A column with no run gets one at the default width 2340, with options 3: the hidden bit 1 plus
  // bit 2.
  list.SetColHidden(4, 4, true);
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{4, 4, 2340, 0, 0x0003}}));
  // Showing the column clears only bit 1.
  list.SetColHidden(4, 4, false);
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{4, 4, 2340, 0, 0x0002}}));
  // A width of 0 gets the default width back when shown.
  list.SetColWidth(6, 6, 0);
  list.SetColHidden(6, 6, true);
  list.SetColHidden(6, 6, false);
  // Width 0 set bit 2. Showing the column restores 2340 and clears both bits, so the options end
  // at 0.
  EXPECT_EQ(list.FindCol(6)->Width, 2340);
  EXPECT_EQ(list.FindCol(6)->Options, 0);
}

TEST(ColInfo, DefaultWidthOnAColumnWithoutARunAddsNothing) {
  XlsMode mode;
  TColInfoList list;
  // Setting the default width on a column with no run leaves it without one.
  list.SetColWidth(3, 3, list.GetDefaultColWidth());
  EXPECT_EQ(0, list.Count());
  list.SetColWidth(3, 5, 3000);
  // Column 6 with the same width touches 3..5 and merges into 3..6.
  list.SetColWidth(6, 6, 3000);
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{3, 6, 3000, 0, 2}}));
  // Inside an existing run, the default width is kept as a run of its own, so 3..6 splits into
  // three.
  list.SetColWidth(4, 4, 2340);
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{3, 3, 3000, 0, 2}, {4, 4, 2340, 0, 2}, {5, 6, 3000, 0, 2}}));
}

TEST(ColInfo, DefaultWidthConversions) {
  // Each pair must convert both ways: characters to width, and that width back to the same
  // characters.
  const std::pair<int32_t, int32_t> cases[] = {{8, 2340}, {10, 2925}, {9, 2631}, {12, 3468}, {0, 120}};
  for (auto [chars, width] : cases) {
    EXPECT_EQ(width, CharsToColWidth(chars)) << chars;
    EXPECT_EQ(chars, ColWidthToChars(width)) << width;
  }
  TColInfoList list;
  // Setting the default by width also stores its character count, 10 for 2925.
  list.SetDefaultColWidth(2925);
  EXPECT_EQ(10, list.DefColWidthChars);
  EXPECT_EQ(2925, list.GetDefaultColWidth());
}

TEST(ColInfo, AClearedListWritesTheWidthItsColumnsUse) {
  XlsMode mode;
  TColInfoList list;
  list.Clear();
  // After Clear the default is 8 characters, which is 2340 as in the conversion table.
  EXPECT_EQ(2340, list.GetDefaultColWidth());
  TCollectingStream out;
  list.SaveDefColWidthToStream(out);
  EXPECT_EQ(out.Bytes, (plat::TBytes{0x55, 0, 2, 0, 8, 0}));
}

TEST(ColInfo, RangeWritingCutsRunsAndMapsXFs) {
  XlsMode mode;
  TColInfoList list;
  // One run 2..9 with XF 3; saving columns 4..6 cuts it down to 4..6.
  list.SetColFormat(2, 9, 3);
  TSaveData save;
  TCollectingStream out;
  list.SaveRangeToStream(out, &save, TXlsCellRange::Create(0, 4, 0, 6));
  // The COLINFO holds XF 18, not 3, so the run's XF passes through the save data's mapping on the
  // way out.
  EXPECT_EQ(out.Bytes,
            (plat::TBytes{0x55, 0, 2, 0, 8, 0, 0x7D, 0, 12, 0, 4, 0, 6, 0, 0x24, 9, 18, 0, 0, 0, 0, 0}));
  // TotalRangeSize, given the same range, must match the 22 bytes written.
  EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), list.TotalRangeSize(TXlsCellRange::Create(0, 4, 0, 6)));
}

TEST(ColInfo, MoveCopyKeepTogetherAndAutofitMarks) {
  XlsMode mode;
  TColInfoList list;
  AddRun(list, 2, 3, 3000);
  // The 5 and the 1.5 come back further down as fixedAdd and multiplier on the copied columns.
  list.SetColAutofit(2, true, false, 0, 0, 5, 1.5);
  // After both calls, column 4 still reads 2 and column 6 reads 1.
  list.KeepColsTogether(2, 4, 2, false);
  list.KeepColsTogether(3, 6, 1, false);
  EXPECT_EQ(2, list.GetKeepColsTogether(4));
  EXPECT_EQ(1, list.GetKeepColsTogether(6));
  // Moving 2..3 to 10 carries the autofit mark of column 2 along to column 10.
  list.MoveCols(TXlsCellRange::Create(0, 2, 0, 3), 10);
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{10, 11, 3000, 0, 2}}));
  EXPECT_TRUE(list.IsColMarkedForAutofit(10));
  EXPECT_FALSE(list.IsColMarkedForAutofit(2));
  // Column 40 has no run and no mark. GetColAutofit still answers true, and GetColAutofitOnly
  // answers false.
  EXPECT_TRUE(list.GetColAutofit(40));
  EXPECT_FALSE(list.GetColAutofitOnly(40));
  // Two copies of 10..11 fill 20..23. Being equal and touching, they join into one run.
  list.CopyCols(TXlsCellRange::Create(0, 10, 0, 11), 20, 2);
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{10, 11, 3000, 0, 2}, {20, 23, 3000, 0, 2}}));
  double multiplier;
  int32_t maxWidth, minWidth, fixedAdd;
  // Column 22 lies in the second copy and carries the autofit parameters that were set on column
  // 2.
  list.GetColAutofitParams(22, multiplier, maxWidth, minWidth, fixedAdd);
  EXPECT_EQ(1.5, multiplier);
  EXPECT_EQ(5, fixedAdd);
}

TEST(ColInfo, DimensionQueries) {
  XlsMode mode;
  TColInfoList list;
  // On an empty list there are no used columns, and -1 stands for a missing column of another
  // format.
  EXPECT_EQ(0, list.GetUsedColCount());
  EXPECT_EQ(-1, list.GetFirstColOfOtherFormat());
  list.SetColFormat(0, 256, 4);  // the whole sheet
  list.SetColFormat(5, 7, 2);
  list.SetColOutlineLevel(6, 6, 3);
  // Columns 5..7 differ from the XF 4 everywhere else, so the trailing XF is 4 and the used count
  // is 8, one past the last column of another format.
  EXPECT_EQ(4, list.GetTrailingXF());
  EXPECT_EQ(5, list.GetFirstColOfOtherFormat());
  EXPECT_EQ(7, list.GetLastColOfOtherFormat());
  EXPECT_EQ(8, list.GetUsedColCount());
  // The whole-sheet run ends at 256, and the outline level 3 on column 6 is the highest.
  EXPECT_EQ(256, list.GetLastCol());
  EXPECT_EQ(3, list.GetMaxOutlineLevel());
  // The asked range reaches past the sheet to 300, yet the third block stops at 256.
  const std::vector<TColumnBlock> blocks = list.GetColInfoRange(6, 300);
  ASSERT_EQ(3u, blocks.size());
  EXPECT_EQ(7, blocks[0].FirstCol);
  EXPECT_EQ(7, blocks[0].LastCol);
  EXPECT_EQ(9, blocks[2].FirstCol);
  EXPECT_EQ(256, blocks[2].LastCol);
}

TEST(ColInfo, CopyingOntoItselfIsMessage0) {
  TColInfoList list;
  // CopyFrom refuses a list as its own source.
  EXPECT_THROW(list.CopyFrom(list), EDudoZovDirIvevideException);
}

// ---- property test against one entry per column ----

struct Entry {
  // Width, XF and options of one column's run; the model keeps one of these per column.
  int32_t Width, XF, Options;
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Model = std::vector<std::optional<Entry>>;

// For each column of first..last, a column without an entry gets create()'s result, which may be
// none. An entry that exists afterwards, new or old, then goes through modify.
void Apply(Model& m, int32_t first, int32_t last, const std::function<std::optional<Entry>()>& create,
           const std::function<void(Entry&)>& modify) {
  for (int32_t c = first; c <= last; ++c) {
    auto& e = m[static_cast<size_t>(c)];
    if (!e) e = create();
    if (e) modify(*e);
  }
}

// The seed is fixed at 40, so a failing step repeats on every run. After each edit, every column
// and the run structure are checked.
TEST(ColInfo, RandomEditsAgreeWithOneEntryPerColumn) {
  XlsMode mode;
  TColInfoList list;
  const int32_t max = 256;
  const int32_t def = list.GetDefaultColWidth();
  // 257 entries for columns 0 to 256; an empty entry means no run.
  Model m(static_cast<size_t>(max + 1));
  std::mt19937 rng(40);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const int32_t widths[] = {0, 2340, 3000, 4500};
  for (int step = 0; step < 10000; ++step) {
    const int32_t first = pick(0, max);
    // Ranges are 1 to 13 columns long, cut off at column 256.
    const int32_t last = std::min(max, first + pick(0, 12));
    const int32_t op = pick(0, 5);
    if (op == 0) {
      const int32_t w = widths[pick(0, 3)];
      list.SetColWidth(first, last, w);
      // The default width on a column without a run makes no run. Any other width makes a run with
      // bit 2 set.
      Apply(
          m, first, last, [&]() { return w == def ? std::nullopt : std::optional<Entry>(Entry{w, 0, 2}); },
          [&](Entry& e) {
            e.Width = w;
            e.Options |= 2;
          });
    } else if (op == 1 || op == 2) {
      const bool hide = op == 1;
      list.SetColHidden(first, last, hide);
      // Hiding a column without a run makes one at the default width with options 3, while showing
      // such a column does nothing. Showing a width-0 column gives back the default width and
      // drops bit 2.
      Apply(
          m, first, last, [&]() { return hide ? std::optional<Entry>(Entry{def, 0, 3}) : std::nullopt; },
          [&](Entry& e) {
            if (hide) {
              e.Options |= 1;
              if (e.Width == def) e.Options |= 2;
            } else {
              e.Options &= ~1;
              if (e.Width == 0) {
                e.Width = def;
                e.Options &= ~2;
              }
            }
          });
    } else if (op == 3) {
      const int32_t xf = pick(0, 2);
      list.SetColFormat(first, last, xf);
      // A format always makes a run, at the default width with options 0.
      Apply(
          m, first, last, [&]() { return std::optional<Entry>(Entry{def, xf, 0}); }, [&](Entry& e) { e.XF = xf; });
    } else if (op == 4) {
      const int32_t at = pick(0, 250);
      const int32_t n = pick(1, 4);
      list.InsertCols(TXlsCellRange::Create(0, at, 0, at), n);
      // Columns at..at + n - 1 are left empty and later ones move n to the right. Those pushed
      // past 256 fall off.
      Model next(m.size());
      for (int32_t c = 0; c <= max; ++c) {
        if (c < at) next[static_cast<size_t>(c)] = m[static_cast<size_t>(c)];
        if (c >= at + n) next[static_cast<size_t>(c)] = m[static_cast<size_t>(c - n)];
      }
      m = next;
    } else {
      const int32_t at = pick(0, 240);
      const int32_t n = pick(1, 4);
      list.InsertCols(TXlsCellRange::Create(0, at, 0, at), -n);
      // Runs that reach the end of the sheet keep reaching it.
      Model next(m.size());
      // Worked case, at 240 and n 4: columns 240..251 take 244..255. Then 252..255 all take old
      // column 255's entry, or old 256's if 255 had none, and 256 keeps its own.
      for (int32_t c = 0; c + n <= max; ++c) next[static_cast<size_t>(c)] = m[static_cast<size_t>(c < at ? c : c + n)];
      for (int32_t c = std::max(at, max - n); c <= max - 1; ++c)
        next[static_cast<size_t>(c)] = m[static_cast<size_t>(max - 1)] ? m[static_cast<size_t>(max - 1)] : m[static_cast<size_t>(max)];
      next[static_cast<size_t>(max)] = m[static_cast<size_t>(max)];
      m = next;
    }
    // Each column's run, or its absence, must equal the model.
    for (int32_t c = 0; c <= max; ++c) {
      const TColInfo* run = list.FindCol(c);
      const auto& e = m[static_cast<size_t>(c)];
      ASSERT_EQ(run != nullptr, e.has_value()) << "step " << step << " op " << op << " col " << c;
      if (run) {
        ASSERT_EQ((Entry{run->Width, run->XF, run->Options}), *e) << "step " << step << " col " << c;
      }
    }
    // Runs must be sorted, must not overlap, and no two touching runs may hold the same value, so
    // equal neighbours must have been joined.
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TColInfo& r = list.Items(i);
      ASSERT_LE(r.First, r.Last);
      if (i > 0) {
        const TColInfo& p = list.Items(i - 1);
        ASSERT_LT(p.Last, r.First) << "step " << step;
        ASSERT_FALSE(p.Last + 1 == r.First && p.SameValue(r)) << "step " << step << " touching equal runs at " << r.First;
      }
    }
  }
}

}  // namespace
}  // namespace dzv
