// Workbook globals: where each record goes when read and the order they are
// written in, the palette, the options, defined names (validity, built-in
// names, replacement) and the sheet operations of the globals.

#include <gtest/gtest.h>

#include <algorithm>

#include "Ole2TestKit.h"
#include "SheetTestKit.h"
#include "WorkbookTestKit.h"
#include "legacyxls/XlsPalette.h"

namespace legacyxls {
// Named apart from the other test files batched with this one.
namespace workbookglobalstest {

using kit::MessageOf;
using kit::Rec;

long IndexOf(const std::vector<uint16_t>& ids, uint16_t id, size_t nth = 0) {
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id && nth-- == 0) return static_cast<long>(i);
  return -1;
}

TEST(XlsWorkbookGlobals, RangeNames) {
  struct Case {
    std::u16string name;
    bool valid;
    int32_t flags;
  };
  const Case cases[] = {
      {u"A1", false, 0},       {u"IV65536", false, 0},  {u"AB12", false, 0},    {u"ABC1", true, 0},
      {u"A1B", true, 0},       {u"Tax", true, 0},       {u"a1b", true, 0},      {u"A", true, 0},
      {u"AB", true, 0},        {u"R", false, 0},        {u"r", false, 0},       {u"", false, 0},
      {u"1abc", false, 0},     {u"?x", false, 0},       {u"a b", false, 0},     {u"a.b", false, 0},
      {u"a:b", false, 0},      {u"a@b", false, 0},      {u"a[b", false, 0},     {u"a~b", false, 0},
      {u"a\u00A7b", false, 0}, {u"a\u00B5b", true, 0},  {u"_x", true, 0},       {u"\\x", true, 0},
      {u"\u00C9t\u00E9", true, 0}, {u"\u6570\u636E", true, 0}, {u"x?", true, 0}, {u"\x06", true, 0x20},
      {u"\x0D", true, 0x20},   {u"\x0E", false, 0},     {std::u16string(254, u'n'), true, 0},
      {std::u16string(255, u'n'), false, 0},
  };
  for (const Case& c : cases) {
    int32_t flags = 0;
    EXPECT_EQ(TWorkbookGlobals::IsValidRangeName(c.name, flags), c.valid) << plat::ToUtf8(c.name);
    EXPECT_EQ(flags, c.flags) << plat::ToUtf8(c.name);
  }
}

// The empty workbook's globals: FONT, FORMAT and XF stand in the kept list
// as place holders; a new palette goes before the last STYLE record; xlrd
// reads its colour.
TEST(XlsWorkbookGlobals, PlaceHoldersAndPalette) {
  auto file = kit::OpenStream(kit::OurStream(kit::EmptyWorkbookBytes(), u"Workbook"));
  TWorkbookGlobals& g = file->GetTWorkbook().Globals();
  EXPECT_EQ(g.Fonts().Count(), 4);
  EXPECT_EQ(g.Formats().Count(), 8);
  EXPECT_EQ(g.XF().Count(), 21);
  int32_t holders = 0, styles = 0, lastStyle = -1;
  for (int32_t i = 0; i < g.MiscRecords().Count(); ++i) {
    const TBaseRecord* r = g.MiscRecords().Item(i);
    if (dynamic_cast<const TSubListRecord*>(r)) ++holders;
    if (r->Id == 0x0293) ++styles, lastStyle = i;
  }
  EXPECT_EQ(holders, 3);
  EXPECT_EQ(styles, 6);
  EXPECT_EQ(g.PaletteIndex(), lastStyle);

  EXPECT_EQ(g.GetColorPalette(2), GetStandardPaletteColor(2));
  g.SetColorPalette(2, 0x00123456);
  g.SetColorPalette(3, 0x00654321);
  EXPECT_EQ(g.GetColorPalette(2), 0x00123456u);
  const std::vector<uint16_t> ids = kit::GlobalsIds(kit::SavedStream(*file));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0092), 1);
  const long palette = IndexOf(ids, 0x0092);
  EXPECT_EQ(ids[static_cast<size_t>(palette) - 1], 0x0293);
  EXPECT_EQ(ids[static_cast<size_t>(palette) + 1], 0x0293);
  EXPECT_EQ(IndexOf(ids, 0x0293, 5), palette + 1);
  // Fonts, formats and XFs come back whole at their places.
  EXPECT_EQ(IndexOf(ids, 0x041E) - IndexOf(ids, 0x0031), 4);
  EXPECT_EQ(IndexOf(ids, 0x00E0) - IndexOf(ids, 0x041E), 8);
  EXPECT_EQ(IndexOf(ids, 0x0293) - IndexOf(ids, 0x00E0), 21);

  const std::string out = kit::XlrdOfSaved(*file, "print(b.colour_map[10], b.colour_map[11], b.colour_map[12])");
  EXPECT_EQ(out, "(86, 52, 18) (33, 67, 101) " + [] {
    const uint32_t c = GetStandardPaletteColor(4);
    return "(" + std::to_string(c & 0xFF) + ", " + std::to_string((c >> 8) & 0xFF) + ", " +
           std::to_string((c >> 16) & 0xFF) + ")\n";
  }());
}

// Records read after the sheet list stay among the kept records, before
// it; references, names, the drawing group and the strings follow it in
// that order; the table of strings gets a new EXTSST; XCT and CRN go.
TEST(XlsWorkbookGlobals, SaveOrder) {
  for (const char* fixture : {"names/names.xls", "drawingrecords/drawings.xls", "legacyxls/lo_refs.xls"}) {
    SCOPED_TRACE(fixture);
    const plat::TBytes source = kit::ReadBytes(kit::fs::path(DVX_TEST_DATA_DIR) / fixture);
    plat::TMemoryStream in(source);
    TLegacyXlsFile file(nullptr);
    file.Connect();
    file.LoadFromStream(in);
    const std::vector<uint16_t> ids = kit::GlobalsIds(kit::SavedStream(file));
    const long firstSheet = IndexOf(ids, 0x0085);
    ASSERT_GT(firstSheet, 0);
    long at = firstSheet;
    while (ids[static_cast<size_t>(at)] == 0x0085) ++at;
    const std::vector<uint16_t> order{0x01AE, 0x0017, 0x0018, 0x00EB, 0x00FC, 0x00FF, 0x000A};
    size_t group = 0;
    for (; at < static_cast<long>(ids.size()); ++at) {
      const uint16_t id = ids[static_cast<size_t>(at)];
      if (id == 0x003C || id == 0x0023) continue;  // CONTINUE, EXTERNNAME
      auto it = std::find(order.begin(), order.end(), id);
      ASSERT_NE(it, order.end()) << std::hex << id;
      EXPECT_GE(static_cast<size_t>(it - order.begin()), group) << std::hex << id;
      group = static_cast<size_t>(it - order.begin());
    }
    EXPECT_EQ(ids.back(), 0x000A);
    EXPECT_NE(IndexOf(ids, 0x00FF), -1);
  }

  plat::TBytes sst(8, 0);
  SetCardinal(sst, 0, 1);
  SetCardinal(sst, 4, 1);
  sst.insert(sst.end(), {1, 0, 0, 'a'});
  auto file = kit::OpenStream(kit::SmallBook(
      {u"One"}, Rec(0x008C, {1, 0, 1, 0}),
      kit::Cat({Rec(0x01AE, {1, 0, 1, 4}), Rec(0x0059, {1, 0, 0, 0}), Rec(0x005A, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}),
                Rec(0x0017, {1, 0, 0, 0, 0, 0, 0, 0}), Rec(0x00FC, sst), Rec(0x0042, {0xB0, 0x04})})));
  const std::vector<uint16_t> ids = kit::GlobalsIds(kit::SavedStream(*file));
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x0809, 0x008C, 0x003D, 0x0042, 0x0085, 0x01AE, 0x0017, 0x00FC, 0x00FF,
                                        0x000A}));
}

TEST(XlsWorkbookGlobals, Options) {
  auto file = kit::OpenStream(kit::SmallBook({u"One"}));
  TWorkbookGlobals& g = file->GetTWorkbook().Globals();
  EXPECT_FALSE(g.Is1904());
  EXPECT_FALSE(g.PrecisionAsDisplayed());
  EXPECT_FALSE(g.SaveExternalLinkValues());
  g.SetIs1904(true);  // no record: nothing to change
  EXPECT_FALSE(g.Is1904());

  file = kit::OpenStream(kit::SmallBook({u"One"}, kit::Cat({Rec(0x0022, {1, 0}), Rec(0x000E, {0, 0}),
                                                            Rec(0x00DA, {0, 0}), Rec(0x0060, {})})));
  TWorkbookGlobals& h = file->GetTWorkbook().Globals();
  EXPECT_TRUE(h.Is1904());
  EXPECT_TRUE(h.PrecisionAsDisplayed());
  EXPECT_TRUE(h.SaveExternalLinkValues());
  EXPECT_TRUE(h.IsXltTemplate());
  h.SetIs1904(false);
  const std::vector<kit::StreamRecord> saved = kit::RecordsOf(kit::SavedStream(*file));
  // TEMPLATE written right after the BOF, once.
  EXPECT_EQ(saved[1].Id, 0x0060);
  EXPECT_EQ(std::count_if(saved.begin(), saved.end(), [](auto& r) { return r.Id == 0x0060; }), 1);
  for (const auto& r : saved)
    if (r.Id == 0x0022) {
      EXPECT_EQ(r.Body, (plat::TBytes{0, 0}));
    }
}

TEST(XlsWorkbookGlobals, SheetNames) {
  auto file = kit::OpenStream(kit::SmallBook({u"One", u"Two"}));
  TWorkbookGlobals& g = file->GetTWorkbook().Globals();
  g.SetSheetName(0, u"a/b:c");
  EXPECT_EQ(g.GetSheetName(0), u"a_b.c");
  EXPECT_EQ(MessageOf([&] { g.SetSheetName(0, u"Two"); }), "Sheet name already exists: Two");
  EXPECT_EQ(MessageOf([&] { kit::OpenStream(kit::SmallBook({u"One", u"One"})); }), "Sheet name already exists: One");
  // The renamed sheet is written with its new name where xlrd finds it.
  const std::string out = kit::XlrdOfSaved(*file, "print(b.sheet_names())");
  EXPECT_EQ(out, "['a_b.c', 'Two']\n");
}

// Names added through the globals are written as xlrd reads them; a
// built-in name takes the COUNTRY record away; an invalid name is refused,
// also where it would replace a name read from the file.
TEST(XlsWorkbookGlobals, DefinedNames) {
  auto file = kit::OpenStream(kit::SmallBook({u"Data", u"Report"}, {}, Rec(0x008C, {1, 0, 1, 0})));
  TWorkbook& book = file->GetTWorkbook();
  TWorkbookGlobals& g = book.Globals();
  TCellList* cells = &book.WorkSheets(0).Cells().CellList();

  TXlsNamedRange tax{u"Tax", u"=Data!$A$1:$B$3", 0, -1};
  g.AddName(tax, cells);
  TXlsNamedRange local{u"a1b", u"=Report!$C$2", 0, 1};
  g.AddName(local, cells);
  EXPECT_NE(g.MiscRecords().Count(), 0);
  auto country = [&] {
    for (int32_t i = 0; i < g.MiscRecords().Count(); ++i)
      if (g.MiscRecords().Item(i)->Id == 0x008C) return true;
    return false;
  };
  EXPECT_TRUE(country());
  TXlsNamedRange area{u"\x06", u"=Data!$A$1:$C$5", 0, 0};
  g.AddName(area, cells);
  EXPECT_EQ(area.OptionFlags & 0x20, 0x20);
  EXPECT_FALSE(country());

  TXlsNamedRange bad{u"A1", u"=Data!$A$1", 0, -1};
  EXPECT_EQ(MessageOf([&] { g.AddName(bad, cells); }), "Invalid named range: \"A1\"");
  // Same text ignoring case and same sheet: replaced in place.
  TXlsNamedRange again{u"TAX", u"=Data!$D$4", 0, -1};
  g.AddName(again, cells);
  EXPECT_EQ(g.Names().Count(), 3);
  EXPECT_EQ(g.GetName(-1, u"tax")->GetR1(), 3);
  EXPECT_EQ(g.GetName(1, u"A1B")->GetC1(), 2);
  EXPECT_EQ(g.GetName(0, u"a1b"), nullptr);

  const std::string out =
      kit::XlrdOfSaved(*file, "for n in b.name_obj_list: print(n.name, n.scope, n.builtin, n.result.text)");
  EXPECT_EQ(out, "TAX -1 0 Data!$D$4\na1b 1 0 Report!$C$2\nPrint_Area 0 1 Data!$A$1:$C$5\n");

  // A name read from a file that is no valid name is not replaced by the
  // same invalid text.
  g.Names().Add(TNameRecord::CreateFromData({u"B2", u"", 0, -1}, u"Data", cells));
  TXlsNamedRange b2{u"b2", u"=Data!$A$1", 0, -1};
  EXPECT_EQ(MessageOf([&] { g.AddName(b2, cells); }), "Invalid named range: \"b2\"");
  EXPECT_EQ(g.Names().Count(), 4);
  EXPECT_EQ(g.GetName(-1, u"B2")->Name(), u"B2");
}

TEST(XlsWorkbookGlobals, FilterNameGivesTheAutoFilterRange) {
  auto file = kit::OpenStream(kit::SmallBook({u"Data", u"Report"}));
  TWorkbook& book = file->GetTWorkbook();
  book.WorkSheets(1).SetAutoFilter(1, 2, 1, 4);
  EXPECT_EQ(book.WorkSheets(1).GetAutoFilterRange(1), (TXlsCellRange{1, 2, 4, 2}));
  EXPECT_EQ(book.WorkSheets(0).GetAutoFilterRange(0), (TXlsCellRange{-1, -1, -1, -1}));
}

TEST(XlsWorkbookGlobals, NoSheetDeletedWithMacros) {
  auto file = kit::OpenStream(kit::SmallBook({u"Data", u"Report"}, Rec(0x00D3, {})));
  TWorkbook& book = file->GetTWorkbook();
  EXPECT_TRUE(book.Globals().HasMacro());
  EXPECT_EQ(MessageOf([&] { book.DeleteSheets(0, 1); }), "Can't delete a sheet on a file containing macros");
  EXPECT_EQ(book.Globals().SheetCount(), 2);
  EXPECT_EQ(book.Sheets().Count(), 2);
}

// Names local to deleted sheets go; the others follow the sheets that
// moved. A copied sheet takes copies of its names.
TEST(XlsWorkbookGlobals, NamesFollowSheets) {
  auto file = kit::OpenStream(kit::SmallBook({u"One", u"Two", u"Three", u"Four"}));
  TWorkbook& book = file->GetTWorkbook();
  TWorkbookGlobals& g = book.Globals();
  TCellList* cells = &book.WorkSheets(0).Cells().CellList();
  const std::u16string sheetNames[] = {u"One", u"Two", u"Three", u"Four"};
  for (int32_t s = 0; s < 4; ++s) {
    TXlsNamedRange n{u"Local", u"=" + sheetNames[s] + u"!$A$1", 0, s};
    g.AddName(n, cells);
  }
  TXlsNamedRange global{u"Global", u"=Four!$B$2", 0, -1};
  g.AddName(global, cells);
  book.DeleteSheets(1, 2);
  ASSERT_EQ(g.Names().Count(), 3);
  EXPECT_EQ(g.Names().Items(0)->RangeSheet(), 0);
  EXPECT_EQ(g.Names().Items(1)->RangeSheet(), 1);
  EXPECT_EQ(g.Names().Items(2)->RangeSheet(), -1);
  book.InsertSheets(0, 1, 2);
  EXPECT_EQ(book.Sheets().Count(), 4);
  // Two copies of the first sheet's name, for the sheets at 1 and 2; the
  // last sheet's moved to 3.
  std::vector<int32_t> sheets;
  for (int32_t i = 0; i < g.Names().Count(); ++i) sheets.push_back(g.Names().Items(i)->RangeSheet());
  EXPECT_EQ(sheets, (std::vector<int32_t>{0, 3, -1, 1, 2}));
}

}  // namespace workbookglobalstest
}  // namespace legacyxls
