/*
 * Checks the helpers for workbook-level names: which texts are valid names, how one-character
 * built-in names map to their prefixed xlsx spellings and back, and how a name record or its
 * formula text becomes tokens and 1-based cell ranges.
 */
#include <gtest/gtest.h>

#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/TokenLists.h"

using namespace dzv;
using namespace dzvtest;

namespace {

TEST(NamedRanges, ValidNames) {
  struct Case {
    plat::UString text;
    bool valid;
  };
  // The cases show a length limit between 254 and 255 characters. Texts that read as cell
  // references (A1, R1C1, r, c) or as a Boolean are rejected, while XFE1 is accepted. A digit or
  // '.' cannot start a name, and some punctuation and non-Latin marks are refused where '?', '.',
  // '_' and '\' are allowed.
  const std::vector<Case> cases = {
      {plat::UString(255, u'a'), false}, {plat::UString(254, u'a'), true}, {u"", false},      {u"1abc", false},
      {u"A1", false},                    {u"R1C1", false},                 {u"r", false},     {u"c", false},
      {u"true", false},                  {u"_Total", true},                {u"\\Name", true}, {u"Tax.Rate", true},
      {u"Tax Rate", false},              {u"a-b", false},                  {u"a?b", true},    {u".a", false},
      {u"XFE1", true},                   {u"\u00E9t\u00E9", true},         {u"a\u00ABb", false},
      {u"\u061Fa", false},               {u"Price\u20AC", true},
  };
  for (const Case& c : cases) {
    // The flag starts true, so the EXPECT_FALSE below proves the call clears it for every ordinary
    // name rather than leaving it untouched.
    bool builtIn = true;
    EXPECT_EQ(IsValidNamedRangeName(c.text, builtIn), c.valid) << plat::ToUtf8(c.text);
    EXPECT_FALSE(builtIn);
  }
  bool builtIn = false;
  // A single control character counts as a valid name and is reported as built-in.
  EXPECT_TRUE(IsValidNamedRangeName(plat::UString(1, u'\x06'), builtIn));
  EXPECT_TRUE(builtIn);
}

TEST(NamedRanges, BuiltInNames) {
  const plat::UString printArea(1, u'\x06');
  // Built-in codes gain the "_xlnm." prefix on the way out and lose it on the way in, setting the
  // flag.
  EXPECT_EQ(BuiltInNameToXlsx(printArea), u"_xlnm.Print_Area");
  bool builtIn = false;
  EXPECT_EQ(XlsxToBuiltInName(u"_xlnm.Print_Area", builtIn), printArea);
  EXPECT_TRUE(builtIn);
  EXPECT_EQ(XlsxToBuiltInName(u"_xlnm._FilterDatabase", builtIn), plat::UString(1, u'\x0D'));
  EXPECT_EQ(BuiltInNameToXlsx(plat::UString(1, u'\0')), u"_xlnm.Consolidate_Area");
  // Without the prefix the text comes back unchanged and the flag is cleared again.
  EXPECT_EQ(XlsxToBuiltInName(u"Print_Area", builtIn), u"Print_Area");
  EXPECT_FALSE(builtIn);
  EXPECT_EQ(BuiltInNameToXlsx(u"Sales"), u"Sales");
  // A code with no xlsx spelling, like an ordinary name, is returned as given.
  EXPECT_EQ(BuiltInNameToXlsx(plat::UString(1, u'\x0E')), plat::UString(1, u'\x0E'));
}

TEST(NamedRanges, RecordsAndRanges) {
  const TXlsNamedRange r = TXlsNamedRange::Create(u"Area", 0, 1, 2, 3, 4, 5, TXlsNamedRange::kOptionBuiltIn);
  EXPECT_TRUE(r.IsBuiltIn());
  EXPECT_FALSE(r.IsProcedure());
  EXPECT_EQ(r.ZeroBased().Top, 1);
  EXPECT_TRUE(TXlsNamedRange().IsEmpty());
  EXPECT_TRUE(r.IsNotEmpty());
  // Sheet1!$A$1:$B$2,Sheet1!$D$4 and a #REF! area.
  TParsedTokenList tokens(Tokens(MakeToken<TArea3dToken>(0x3B, 0, 0, 0, 1, 1, true, true, true, true),
                                 MakeToken<TRef3dToken>(0x3A, 0, 3, 3, true, true), Op(0x10),
                                 MakeToken<TArea3dToken>(0x3D, 0, 0, 0, 1, 1, true, true, true, true), Op(0x10)));
  // Token coordinates are zero-based and ranges 1-based: rows and columns 0..1 become (1,1,2,2)
  // and the reference at 3,3 becomes (4,4,4,4). The #REF! area yields no range, so only two
  // remain.
  const std::vector<TXlsCellRange> ranges = NamedRangeRanges(tokens);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], TXlsCellRange::Create(1, 1, 2, 2));
  EXPECT_EQ(ranges[1], TXlsCellRange::Create(4, 4, 4, 4));
}

TEST(NamedRanges, TokensAndRangesOfRecords) {
  TTestWorkbook book;
  // A record built from coordinates rather than a formula yields exactly one 3D reference token.
  const auto one = GetNamedRangeTokens(TXlsNamedRange::Create(u"One", 0, 1, 1, 1, 1, 1, 0), book, 1);
  ASSERT_EQ(one->Count(), 1);
  EXPECT_EQ(typeid(*one->GetToken(0)), typeid(TRef3dToken));
  const auto area = GetNamedRangeRanges(TXlsNamedRange::Create(u"Area", 0, 2, 2, 3, 4, 5, 0), book);
  ASSERT_EQ(area.size(), 1u);
  EXPECT_EQ(area[0], TXlsCellRange::Create(2, 3, 4, 5));
  const auto two = GetNamedRangeRanges(
      TXlsNamedRange::CreateWithFormula(u"Two", 0, 1, u"=Sheet1!$A$1:$B$2,Sheet1!$D$4"), book);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], TXlsCellRange::Create(1, 1, 2, 2));
  EXPECT_EQ(two[1], TXlsCellRange::Create(4, 4, 4, 4));
  // A formula of only spaces gives an empty token list rather than an error.
  EXPECT_EQ(GetNamedRangeTokens(TXlsNamedRange::CreateWithFormula(u"Blank", 0, 1, u"  "), book, 1)->Count(), 0);
  // Plain references bind to the name's sheet, relative to A1.
  const auto bound = GetNamedRangeTokens(TXlsNamedRange::CreateWithFormula(u"Rel", 0, 2, u"=B3"), book, 1);
  ASSERT_EQ(bound->Count(), 1);
  const auto* ref = dynamic_cast<const TRef3dNToken*>(bound->GetToken(0));
  ASSERT_NE(ref, nullptr);
  // The bound token's ExternSheet indexes the workbook's table, whose second field is the sheet
  // name; the record created with sheet 2 resolves to Sheet2.
  EXPECT_EQ(std::get<1>(book.ExternSheets.at(ref->ExternSheet)), u"Sheet2");
}

}  // namespace
