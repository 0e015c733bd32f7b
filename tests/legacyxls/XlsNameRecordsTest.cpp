// Defined names: built from a named range, bounds read and set (a single
// 3-D reference widened into an area), sheet numbers on inserted and copied
// sheets, and the fix-ups' messages naming the name.

#include <gtest/gtest.h>

#include "FormulaTestKit.h"
#include "Ole2TestKit.h"
#include "legacyxls/XlsNameRecords.h"

namespace legacyxls {
namespace {

using kit::Hex;
using kit::ToHex;

std::unique_ptr<TNameRecord> Build(kit::TestBook& book, const std::u16string& name, const std::u16string& formula,
                                   int32_t sheet, int32_t options = 0) {
  TXlsNamedRange r;
  r.Name = name;
  r.RangeFormula = formula;
  r.OptionFlags = options;
  r.NameSheetIndex = sheet;
  return TNameRecord::CreateFromData(r, book.Sheets.at(static_cast<size_t>(sheet < 0 ? 0 : sheet)), &book);
}

// A name "N" whose formula is tokens (8-bit characters).
TNameRecord Named(const plat::TBytes& tokens, uint16_t sheet = 0) {
  plat::TBytes b = Hex("00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 4E");
  SetWord(b, 4, static_cast<uint16_t>(tokens.size()));
  SetWord(b, 8, sheet);
  b.insert(b.end(), tokens.begin(), tokens.end());
  return TNameRecord(TNameRecord::kId, b);
}

TEST(XlsNameRecords, LocalNameBuiltAsAbsolute3dArea) {
  kit::TestBook book;
  auto n = Build(book, u"Rates", u"=A1:C10", 2, 0x0020 /* any options are kept */);
  EXPECT_EQ(GetWord(n->Data, 0), 0x0020);
  EXPECT_EQ(GetByte(n->Data, 3), 5);
  EXPECT_EQ(GetWord(n->Data, 6), 3);
  EXPECT_EQ(GetWord(n->Data, 8), 3);
  EXPECT_EQ(n->RangeSheet(), 2);
  EXPECT_EQ(plat::ToUtf8(n->Name()), "Rates");
  ASSERT_EQ(n->FormulaLength(), 11);
  const size_t t = n->TokensStart();
  EXPECT_EQ(t, 20u);
  // PtgArea3d (reference class), rows 0-9, columns 0-2, all absolute.
  EXPECT_EQ(ToHex(std::span(n->Data).subspan(t, 11)).substr(0, 2), "3B");
  EXPECT_EQ(ToHex(std::span(n->Data).subspan(t + 3, 8)), "00 00 09 00 00 00 02 00");
  const uint16_t ixti = GetWord(n->Data, t + 1);
  EXPECT_EQ(plat::ToUtf8(book.GetSheetName(ixti)), "'O''Brien'!");
  EXPECT_EQ(n->RefersToSheet([&](uint16_t x) { return x == ixti ? 2 : -9; }), 2);
  EXPECT_EQ(n->GetR1(), 0);
  EXPECT_EQ(n->GetR2(), 9);
  EXPECT_EQ(n->GetC1(), 0);
  EXPECT_EQ(n->GetC2(), 2);
  // A sheet prefix keeps its reference relative; a global name has sheet 0.
  auto g = Build(book, u"G", u"=Data!B2", -1);
  EXPECT_EQ(g->RangeSheet(), -1);
  EXPECT_EQ(GetWord(g->Data, 6), 0);
  EXPECT_EQ(ToHex(std::span(g->Data).subspan(g->TokensStart() + 3, 4)), "01 00 01 C0");
  // An empty formula: the name without tokens.
  auto e = Build(book, u"Empty", u"  ", 1);
  EXPECT_EQ(e->FormulaLength(), 0);
  EXPECT_EQ(e->GetR1(), -1);
  EXPECT_EQ(e->RefersToSheet([](uint16_t) { return 0; }), -1);
  // A formula that does not parse: the parser's message.
  EXPECT_EQ(kit::MessageOf([&] { Build(book, u"Bad", u"=A1+", 0); }), "Unexpected end of formula: \"=A1+\"");
}

TEST(XlsNameRecords, SingleReferenceWidenedWhenABoundIsSet) {
  // PtgRef3d to $C$5 on EXTERNSHEET 0, then a PtgInt after it.
  TNameRecord n = Named(Hex("3A 00 00 04 00 02 00 1E 07 00"));
  EXPECT_EQ(n.GetR1(), 4);
  EXPECT_EQ(n.GetR2(), 4);
  EXPECT_EQ(n.GetC1(), 2);
  n.SetR2(7);
  EXPECT_EQ(n.FormulaLength(), 14);
  EXPECT_EQ(ToHex(std::span(n.Data).subspan(n.TokensStart())), "3B 00 00 04 00 07 00 02 00 02 00 1E 07 00");
  TNameRecord one = Named(Hex("3A 00 00 04 00 02 00"));
  one.SetR2(7);
  EXPECT_EQ(one.FormulaLength(), 11);
  EXPECT_EQ(ToHex(std::span(one.Data).subspan(one.TokensStart())), "3B 00 00 04 00 07 00 02 00 02 00");
  n.SetC2(300);  // only the column byte is kept, its relative bits cleared
  EXPECT_EQ(n.GetC2(), 300 & 0xFF);
  // A formula starting with anything else is left alone.
  TNameRecord f = Named(Hex("1E 07 00 41 05 00"));
  EXPECT_EQ(f.GetC1(), -1);
  const plat::TBytes before = f.Data;
  f.SetC1(3);
  EXPECT_EQ(f.Data, before);
}

TEST(XlsNameRecords, SheetsInsertedAndCopied) {
  TNameRecord local = Named(Hex("3B 00 00 00 00 09 00 00 00 02 00"), 3);
  TNameRecord global = Named(Hex("3B 00 00 00 00 09 00 00 00 02 00"), 0);
  TNameRecord before = Named(Hex("3B 00 00 00 00 09 00 00 00 02 00"), 1);
  for (TNameRecord* n : {&local, &global, &before}) n->ArrangeInsertSheets(2, 1);
  EXPECT_EQ(local.RangeSheet(), 3);
  EXPECT_EQ(global.RangeSheet(), -1);
  EXPECT_EQ(before.RangeSheet(), 0);
  TSheetInfo info;
  info.FormulaSheet = 3;
  info.InsSheet = 5;
  EXPECT_EQ(local.ArrangeCopySheet(info), &local);
  EXPECT_EQ(local.RangeSheet(), 5);
  // Past the limit: the message, the number unchanged.
  TNameRecord high = Named({}, 65000);
  EXPECT_EQ(kit::MessageOf([&] { high.ArrangeInsertSheets(0, 5); }),
            "Too many entries for this kind of record (65005 out of a maximum of 65001)");
}

TEST(XlsNameRecords, RowsInsertedMoveTheRangeAndBadTokensNameTheName) {
  kit::TestBook book;
  auto n = Build(book, u"Rates", u"=A1:C10", 2);
  TSheetInfo info;
  info.InsSheet = 2;
  info.FormulaSheet = -1;
  info.GetSheet = [&](uint16_t) { return 2; };
  n->ArrangeInsertRowsAndCols(4, 3, 300, 0, info);
  EXPECT_EQ(n->GetR1(), 0);
  EXPECT_EQ(n->GetR2(), 12);
  TNameRecord bad = Named(Hex("FF 00 00"));
  EXPECT_EQ(kit::MessageOf([&] { bad.ArrangeInsertRowsAndCols(0, 1, 0, 0, info); }),
            "Error in Worksheet name: \"N\". Token Id: 0xFF");
  TNameRecordList list;
  list.Add(std::move(n));
  const TFormulaNames& names = list;
  EXPECT_EQ(names.Count(), 1);
  EXPECT_EQ(names.NameSheet(0), 2);
  EXPECT_EQ(plat::ToUtf8(names.NameText(0)), "Rates");
}

}  // namespace
}  // namespace legacyxls
