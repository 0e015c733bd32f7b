// Hyperlinks of the active sheet through the workbook object: merged areas
// widening the links, screen tips, index checks, the walk over a block, and
// what openpyxl and xlrd read of the saved files.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellRange.h"
#include "engine/core/HyperLink.h"

namespace dzv {
namespace {
namespace hyperlinks_api_test {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::RunPython;
using testing::TempDir;

// Makes a fresh book with NewFile(1). Each case takes its own book, so merged cells and links from
// one case never reach the next.
std::unique_ptr<TDzvSpreadsheet> NewBook() {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  return book;
}

// Parses A1-style text into 1-based bounds. For example, B2:C3 gives Top 2, Left 2, Bottom 3,
// Right 3.
TXlsCellRange Range(const char16_t* text) { return TXlsCellRange::CreateFromText(text); }

// Ranges are compared as this text so that a failure shows all four bounds, as
// "Top,Left:Bottom,Right". For example, B2:C3 gives "2,2:3,3".
std::string RangeText(const TXlsCellRange& r) {
  return std::to_string(r.Top) + "," + std::to_string(r.Left) + ":" + std::to_string(r.Bottom) + "," +
         std::to_string(r.Right);
}

// Builds a URL link whose Text is the address. The default empty hint gives no screen tip, as the
// next test checks.
THyperLink Url(const char16_t* address, const char16_t* hint = u"") {
  THyperLink link;
  link.LinkType = hl_URL;
  link.Text = address;
  link.Hint = hint;
  return link;
}

TEST(HyperlinksApi, AddedAndMovedLinksCoverTheMergedAreasAtTheirCorners) {
  struct Case {
    const char16_t* Merged;  // empty: nothing merged
    const char16_t* Given;
    const char16_t* Covered;
  };
  // Each case lists the merged area, the range passed to AddHyperLink, and the range the link must
  // end up covering. In the third case, B1 of A1:B1 lies in B1:C2, so the link grows to A1:C2. In
  // the fourth case, B2:C3 lies wholly inside A1:D4, so nothing grows.
  const Case cases[] = {
      {u"B2:D3", u"B2", u"B2:D3"},      // the merged area's corner
      {u"B2:D3", u"C3", u"B2:D3"},      // a cell inside it
      {u"B1:C2", u"A1:B1", u"A1:C2"},   // the bottom-right corner is merged
      {u"B2:C3", u"A1:D4", u"A1:D4"},   // a merged area inside only: nothing more
      {u"", u"E5", u"E5"},
  };
  for (const Case& c : cases) {
    auto book = NewBook();
    // An empty Merged text skips the merge, so E5 keeps its own range.
    if (*c.Merged) {
      const TXlsCellRange m = Range(c.Merged);
      book->MergeCells(m.Top, m.Left, m.Bottom, m.Right);
    }
    // Every case starts from a fresh book, so the new link is always number 1; link indexes count
    // from 1.
    const int32_t index = book->AddHyperLink(Range(c.Given), Url(u"https://example.com/"));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(RangeText(book->GetHyperLinkCellRange(1)), RangeText(Range(c.Covered)))
        << plat::ToUtf8(c.Merged) << " " << plat::ToUtf8(c.Given);
  }

  // Moving a link widens the same way.
  auto book = NewBook();
  // Rows 5 to 6 and columns 2 to 4, that is B5:D6, in the same top, left, bottom, right order as
  // the merge in the loop.
  book->MergeCells(5, 2, 6, 4);
  book->AddHyperLink(Range(u"A1"), Url(u"https://example.com/"));
  // Moving the link onto C6, a cell of that merged area, widens it to all of B5:D6.
  book->SetHyperLinkCellRange(1, Range(u"C6"));
  EXPECT_EQ(RangeText(book->GetHyperLinkCellRange(1)), RangeText(Range(u"B5:D6")));
  // A null range fails to add with code 28, and a move to a range starting at row 0 fails with
  // code 3. The last check shows that the failed move left the link on B5:D6.
  EXPECT_EQ(CoreErrorOf([&] { book->AddHyperLink(TXlsCellRange::Null(), Url(u"x")); }), 28);
  EXPECT_EQ(CoreErrorOf([&] { book->SetHyperLinkCellRange(1, TXlsCellRange::Create(0, 1, 1, 1)); }), 3);
  EXPECT_EQ(RangeText(book->GetHyperLinkCellRange(1)), RangeText(Range(u"B5:D6")));
}

TEST(HyperlinksApi, TheHintMakesAndRemovesTheScreenTip) {
  auto book = NewBook();
  book->AddHyperLink(Range(u"B2"), Url(u"https://example.com/", u"Look here"));
  // Items counts from 0, so this is the record of API link 1. The same reference is read again
  // after SetHyperLink, so the test relies on that record staying where it is.
  const THLinkRecord& record = book->Model().Sheet(0).HLinks.Items(0);
  // A non-empty hint gives the stored record a screen tip.
  ASSERT_NE(record.ScreenTip, nullptr);
  THyperLink link;
  book->GetHyperLink(1, link);
  EXPECT_EQ(link.Hint, u"Look here");

  // Clearing the hint and setting the link again removes the screen tip, while the description and
  // address still read back.
  link.Hint.clear();
  link.Description = u"Example";
  book->SetHyperLink(1, link);
  EXPECT_EQ(record.ScreenTip, nullptr);
  THyperLink read;
  book->GetHyperLink(1, read);
  EXPECT_EQ(read.Hint, u"");
  EXPECT_EQ(read.Description, u"Example");
  EXPECT_EQ(read.Text, u"https://example.com/");

  // Setting a hint again brings the tip back, so the tip is made or removed on each SetHyperLink.
  link.Hint = u"Again";
  book->SetHyperLink(1, link);
  book->GetHyperLink(1, read);
  EXPECT_EQ(read.Hint, u"Again");
}

TEST(HyperlinksApi, IndexesAreCheckedAgainstTheCount) {
  // This book was never made or opened, and a hyperlink read fails with code 2.
  TDzvSpreadsheet closed;
  THyperLink link;
  EXPECT_EQ(CoreErrorOf([&] { closed.GetHyperLink(1, link); }), 2);

  auto book = NewBook();
  // With no links, index 0 fails with code 6, and the message names the parameter even when
  // deleting.
  EXPECT_EQ(CoreErrorOf([&] { book->GetHyperLink(0, link); }), 6);
  EXPECT_NE(MessageOf([&] { book->DeleteHyperLink(1); }).find(u"\"HyperLinkIndex\""), plat::UString::npos);
  book->AddHyperLink(Range(u"A1"), Url(u"https://example.com/"));
  // With one link, the message gives the allowed range, 1 - 1.
  EXPECT_EQ(MessageOf([&] { book->GetHyperLink(0, link); }),
            u"Invalid value for parameter \"HyperLinkIndex\": 0 is not on the range 1 - 1");
  // Index 2 is past a count of one and fails with code 5, both for setting the link and for
  // reading its range.
  EXPECT_EQ(CoreErrorOf([&] { book->SetHyperLink(2, link); }), 5);
  EXPECT_EQ(CoreErrorOf([&] { book->GetHyperLinkCellRange(2); }), 5);
}

TEST(HyperlinksApi, TheWalkTakesLinksInsideTheBlockOrTouchingIt) {
  auto book = NewBook();
  book->AddHyperLink(Range(u"A1"), Url(u"a"));
  book->AddHyperLink(Range(u"B2:C3"), Url(u"b"));
  book->AddHyperLink(Range(u"C3:D3"), Url(u"c"));
  book->AddHyperLink(Range(u"F9"), Url(u"f"));
  // Collects "text@range" for each link passed to the callback. The list is sorted so the walk's
  // own order doesn't matter. The touching flag decides whether links that lie only partly inside
  // the block count.
  const auto walk = [&](const char16_t* block, bool touching) {
    std::vector<std::string> seen;
    book->LoopHyperLinks(Range(block), touching, [&](const THyperLink& link, const TXlsCellRange& cells) {
      seen.push_back(plat::ToUtf8(link.Text) + "@" + RangeText(cells));
    });
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  // A1 and B2:C3 lie wholly inside A1:C3. C3:D3 reaches column 4, so only the touching walk takes
  // it. F9 lies outside in both walks.
  EXPECT_EQ(walk(u"A1:C3", false), (std::vector<std::string>{"a@1,1:1,1", "b@2,2:3,3"}));
  EXPECT_EQ(walk(u"A1:C3", true), (std::vector<std::string>{"a@1,1:1,1", "b@2,2:3,3", "c@3,3:3,4"}));

  // Changes since the last walk are seen by the next one.
  book->DeleteHyperLink(1);
  book->SetHyperLinkCellRange(3, Range(u"B1"));
  EXPECT_EQ(walk(u"A1:C3", false), (std::vector<std::string>{"b@2,2:3,3", "f@1,2:1,2"}));

  // The procedure may change the list while the walk runs.
  int32_t calls = 0;
  // Three links remain in A1:Z99. Each call deletes whatever is link 1 at that moment, and the
  // walk still makes three calls and leaves the list empty.
  book->LoopHyperLinks(Range(u"A1:Z99"), true, [&](const THyperLink&, const TXlsCellRange&) {
    ++calls;
    book->DeleteHyperLink(1);
  });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(book->GetHyperLinkCount(), 0);
}

TEST(HyperlinksApi, SavingKeepsTheOrderOfTheLinks) {
  auto book = NewBook();
  // The D9 link is added before A1 although it lies later on the sheet. After the save, link 1 is
  // still the D9 one, so saving does not reorder the book's list.
  book->AddHyperLink(Range(u"D9"), Url(u"https://example.com/late"));
  book->AddHyperLink(Range(u"A1"), Url(u"https://example.com/early"));
  TempDir dir;
  book->AllowOverwritingFiles = true;
  book->SaveToFile(plat::FromUtf8((dir / "order.xls").string()), TFileFormats::Xls, u'\t', nullptr);
  THyperLink first;
  book->GetHyperLink(1, first);
  EXPECT_EQ(first.Text, u"https://example.com/late");
}

TEST(HyperlinksApi, OpenpyxlAndXlrdReadTheSavedLinks) {
  auto book = NewBook();
  // Merges B1:C2 (rows 1 to 2, columns 2 to 3), so the A1:B1 link below widens to A1:C2, as in the
  // first test.
  book->MergeCells(1, 2, 2, 3);
  THyperLink web = Url(u"https://example.com/page", u"Open the page");
  web.Description = u"Example";
  book->AddHyperLink(Range(u"B4"), web);
  THyperLink place;
  place.LinkType = hl_CurrentWorkbook;
  place.TextMark = u"Sheet1!A10";
  place.Hint = u"Go down";
  book->AddHyperLink(Range(u"A1:B1"), place);
  // Writes text into B4, the cell of the web link: row 4, column 2.
  book->SetCellString(4, 2, u"Example", -1);
  book->AllowOverwritingFiles = true;

  TempDir dir;
  const auto xlsx = dir / "links.xlsx";
  book->SaveToFile(plat::FromUtf8(xlsx.string()), TFileFormats::Xlsx, u'\t', nullptr);
  auto result = RunPython(dir, R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
# openpyxl hands a link to every cell of its ref that is not hidden by a
# merge (A2 and B1 are in A1:C2, B1:C2 is merged) and names it by the cell.
for ref in ("B4", "A1", "A2", "B1", "A3", "D1"):
    h = ws[ref].hyperlink
    print(ref, h and (h.ref, h.target, h.location, h.tooltip))
)", testing::Quote(xlsx));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // A3 lies below the widened A1:C2 and D1 lies to its right, so neither has a link.
  EXPECT_EQ(result.Output,
            "B4 ('B4', 'https://example.com/page', None, 'Open the page')\n"
            "A1 ('A1', None, 'Sheet1!A10', 'Go down')\n"
            "A2 ('A2', None, 'Sheet1!A10', 'Go down')\n"
            "B1 ('B1', None, 'Sheet1!A10', 'Go down')\n"
            "A3 None\n"
            "D1 None\n");

  // The same book is saved as .xls. xlrd gives 0-based first and last rows and columns, so A1:C2
  // reads "0 1 0 2" and B4 reads "3 3 1 1". The description and the hint come back as desc and
  // quicktip.
  const auto xls = dir / "links.xls";
  book->SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  result = RunPython(dir, R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)
for h in sorted(s.hyperlink_list, key=lambda h: (h.frowx, h.fcolx)):
    print(h.frowx, h.lrowx, h.fcolx, h.lcolx, h.type, h.url_or_path, h.textmark, h.desc, h.quicktip)
)", testing::Quote(xls));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output,
            "0 1 0 2 workbook None Sheet1!A10 None Go down\n"
            "3 3 1 1 url https://example.com/page None Example Open the page\n");
}

}  // namespace hyperlinks_api_test
}  // namespace
}  // namespace dzv
