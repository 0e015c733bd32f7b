#include <gtest/gtest.h>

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
  const std::vector<Case> cases = {
      {plat::UString(255, u'a'), false}, {plat::UString(254, u'a'), true}, {u"", false},      {u"1abc", false},
      {u"A1", false},                    {u"R1C1", false},                 {u"r", false},     {u"c", false},
      {u"true", false},                  {u"_Total", true},                {u"\\Name", true}, {u"Tax.Rate", true},
      {u"Tax Rate", false},              {u"a-b", false},                  {u"a?b", true},    {u".a", false},
      {u"XFE1", true},                   {u"\u00E9t\u00E9", true},         {u"a\u00ABb", false},
      {u"\u061Fa", false},               {u"Price\u20AC", true},
  };
  for (const Case& c : cases) {
    bool builtIn = true;
    EXPECT_EQ(IsValidNamedRangeName(c.text, builtIn), c.valid) << plat::ToUtf8(c.text);
    EXPECT_FALSE(builtIn);
  }
  bool builtIn = false;
  EXPECT_TRUE(IsValidNamedRangeName(plat::UString(1, u'\x06'), builtIn));
  EXPECT_TRUE(builtIn);
}

TEST(NamedRanges, BuiltInNames) {
  const plat::UString printArea(1, u'\x06');
  EXPECT_EQ(BuiltInNameToXlsx(printArea), u"_xlnm.Print_Area");
  bool builtIn = false;
  EXPECT_EQ(XlsxToBuiltInName(u"_xlnm.Print_Area", builtIn), printArea);
  EXPECT_TRUE(builtIn);
  EXPECT_EQ(XlsxToBuiltInName(u"_xlnm._FilterDatabase", builtIn), plat::UString(1, u'\x0D'));
  EXPECT_EQ(BuiltInNameToXlsx(plat::UString(1, u'\0')), u"_xlnm.Consolidate_Area");
  EXPECT_EQ(XlsxToBuiltInName(u"Print_Area", builtIn), u"Print_Area");
  EXPECT_FALSE(builtIn);
  EXPECT_EQ(BuiltInNameToXlsx(u"Sales"), u"Sales");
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
  const std::vector<TXlsCellRange> ranges = NamedRangeRanges(tokens);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], TXlsCellRange::Create(1, 1, 2, 2));
  EXPECT_EQ(ranges[1], TXlsCellRange::Create(4, 4, 4, 4));
}

}  // namespace
