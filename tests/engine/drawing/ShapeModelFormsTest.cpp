// The drawing model's shape line, option list, DrawingML hyperlink and text
// properties as the drawing records use them.

#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/TxPr.h"

using namespace dzv;

namespace {

// The #-prefixed target is a place in the current workbook, with empty text and the rest as the
// mark. A URL splits at # into text and mark. Both file targets keep the whole string as text.
// Converting back must restore the original target.
TEST(DrawingHyperlink, TargetsAndCellHyperlinksConvertBothWays) {
  struct TCase {
    const char16_t* Target;
    THyperLinkType Type;
    const char16_t* Text;
    const char16_t* Mark;
  };
  const TCase cases[] = {
      {u"#Sheet2!B4", hl_CurrentWorkbook, u"", u"Sheet2!B4"},
      {u"https://example.com/a#part", hl_URL, u"https://example.com/a", u"part"},
      {u"file:///\\\\server\\share\\f.xls", hl_UNC, u"file:///\\\\server\\share\\f.xls", u""},
      {u"file:///home/u/f.xls", hl_LocalFile, u"file:///home/u/f.xls", u""},
  };
  for (const TCase& c : cases) {
    const TDrawingHyperlink h = TDrawingHyperlink::Create(c.Target, u"_blank", u"tip", u"", true, false, false);
    // After the round trip, History must be true and HighlightClick false.
    EXPECT_EQ(c.Type, h.LinkType());
    const THyperLink link = h.ToHyperLink();
    EXPECT_EQ(c.Type, link.LinkType);
    EXPECT_EQ(plat::UString(c.Text), link.Text);
    EXPECT_EQ(plat::UString(c.Mark), link.TextMark);
    EXPECT_EQ(u"tip", link.Hint);
    EXPECT_EQ(u"_blank", link.TargetFrame);
    const TDrawingHyperlink back = TDrawingHyperlink::FromHyperLink(link);
    EXPECT_EQ(plat::UString(c.Target), back.Target);
    EXPECT_TRUE(back.History);
    EXPECT_FALSE(back.HighlightClick);
  }
  // A hint alone is no link; a tooltip without a target is empty.
  THyperLink hintOnly;
  hintOnly.Hint = u"just a hint";
  EXPECT_TRUE(TDrawingHyperlink::FromHyperLink(hintOnly).IsEmpty());
  EXPECT_TRUE(TDrawingHyperlink::Create(u"", u"", u"tip", u"", false, true, false).IsEmpty());
  // The empty drawing link converts to the empty cell link.
  EXPECT_EQ(THyperLink::Empty(), TDrawingHyperlink::Empty().ToHyperLink());
}

TEST(ShapeOptionList, NumbersFixedPointFlagsAndStrings) {
  const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  // The third argument is the default. Storing a value equal to it removes the entry, which leaves
  // no keys.
  list->SetNumber(459, 5, 0);
  list->SetNumber(459, 5, 5);  // equal to its default: gone
  EXPECT_TRUE(list->GetKeys().empty());
  // Fixed point is 16.16: 1.5*65536 = 98304, and -0.1*65536 = -6553.6 is stored as -6554.
  list->SetFixed(4, 1.5, 0);
  EXPECT_EQ(98304, list->GetNumber(4, 0));
  EXPECT_EQ(1.5, list->GetFixed(4, 0));
  list->SetFixed(4, -0.1, 0);
  EXPECT_EQ(-6554, list->GetInt(4, 0));
  list->SetFixed(4, 0, 0);
  EXPECT_FALSE(list->GetValue(4).HasValue());

  // 119 (LockRotation) is bit 8 of its group's holder 127.
  list->SetBool(119, true);
  // Setting the flag sets bit 8 and also its use bit, 8 + 16 = 24.
  EXPECT_EQ((1 << 8) | (1 << 24), list->GetNumber(127, 0));
  EXPECT_TRUE(list->GetBool(119, false));
  // Flag 120's use bit is clear, so the default true comes back.
  EXPECT_TRUE(list->GetBool(120, true));  // its use bit is not set
  list->SetBool(119, false);
  // Clearing the flag leaves its use bit set.
  EXPECT_EQ(1 << 24, list->GetNumber(127, 0));

  // Option 896 gives four bytes for one character, while option 780 gives two. An empty string
  // removes the entry.
  list->SetString(896, u"A");
  EXPECT_EQ((plat::TBytes{0x41, 0, 0, 0}), list->GetBytes(896));
  EXPECT_EQ(u"A", list->GetString(896, u""));
  list->SetString(780, u"A");
  EXPECT_EQ((plat::TBytes{0x41, 0}), list->GetBytes(780));
  list->SetString(896, u"");
  EXPECT_FALSE(list->GetValue(896).HasValue());

  list->SetBytes(260, {1, 2, 3}, true);
  EXPECT_TRUE(list->GetBytes(260).empty());  // a picture is not a byte array
  // The option holds no number, so reading it as one throws.
  EXPECT_THROW(list->GetValue(260).AsNumber(), EDudoZovCoreException);
}

TEST(ShapeOptionList, KindsOfThePropertyTable) {
  const std::pair<TShapeOption, TShapeOptionType> cases[] = {
      {4, TShapeOptionType::FixedPoint},      {0x0147, TShapeOptionType::SignedInteger},
      {0x0150, TShapeOptionType::SignedInteger}, {0x01C0, TShapeOptionType::UnsignedInteger},
      {0x0107, TShapeOptionType::UnsignedInteger}, {0x0382, TShapeOptionType::Hyperlink},
      {0x03BF, TShapeOptionType::Boolean},    {0x0380, TShapeOptionType::String},
      {0x0145, TShapeOptionType::Complex},    {0x0104, TShapeOptionType::Blip},
      {0, TShapeOptionType::Unknown},         {505, TShapeOptionType::Unknown},
      {1552, TShapeOptionType::Unknown}};
  // Each id is looked up in the property table. Ids outside it, such as 0, 505 and 1552, are
  // Unknown.
  for (const auto& [id, type] : cases) EXPECT_EQ(type, ShapeOptionTypeOf(id)) << id;
  TShapeOption holder = 0;
  int32_t bit = 0;
  // The bit is counted down from the holder: 0x01FF - 0x01FC = 3, just as 127 - 119 = 8 for option
  // 119.
  ShapeOptionHolder(0x01FC, holder, bit);  // fLine
  EXPECT_EQ(0x01FF, holder);
  EXPECT_EQ(3, bit);
}

TEST(ShapeOptionList, ClonesShareBytesAndKeepTheHyperlink) {
  const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  list->SetBytes(0x0145, {1, 2, 3}, false);
  list->SetNumber(0x0181, 0xFF, 0);
  const plat::TBytes extra{9, 8};
  list->SetExtraData(&extra);
  // The clone is equal and carries the same extra data.
  const TShapeOptionListRef copy = list->Clone();
  EXPECT_TRUE(list->Equals(copy.get()));
  EXPECT_EQ(extra, copy->GetExtraData());
  // A hyperlink is part of equality, and it is read back through option 0x0382.
  list->SetHyperlink(TDrawingHyperlink::Create(u"https://example.com/", u"", u"", u"", false, true, false));
  EXPECT_FALSE(list->Equals(copy.get()));
  EXPECT_EQ(u"https://example.com/", list->GetHyperlink(0x0382, TDrawingHyperlink::Empty()).Target);
  EXPECT_TRUE(list->Equals(list->Clone().get()));
  // Equal bytes in arrays of their own are not equal values.
  const TShapeOptionListRef other = TShapeOptionList::CreateIntf();
  other->SetBytes(0x0145, {1, 2, 3}, false);
  other->SetNumber(0x0181, 0xFF, 0);
  other->SetExtraData(&extra);
  EXPECT_FALSE(copy->Equals(other.get()));
}

TEST(ShapeLine, ClonesAndReferenceIndexes) {
  const TShapeLineRef line = TShapeLine::CreateIntfFull(
      true, TLineStyle::CreateIntfWidth(TSolidFill::CreateIntf(TDrawingColor::FromRgb(1, 2, 3)), 12700),
      TDrawingColor::FromRgb(4, 5, 6), 2);
  // For reference index 2 with the line on, the getter returns 3. It returns 0 once the line is
  // off.
  EXPECT_EQ(3, line->GetLnRefIdx());
  const TShapeLineRef copy = line->CloneIntf();
  EXPECT_TRUE(line->Equals(copy.get()));
  // The clone holds a separate line style object that still compares equal.
  EXPECT_NE(line->GetLineStyle(), copy->GetLineStyle());
  copy->SetHasLine(false);
  EXPECT_EQ(0, copy->GetLnRefIdx());
  EXPECT_FALSE(line->Equals(copy.get()));
  // The default line is solid opaque black with no width set.
  const TShapeLineRef black = TShapeLine::CreateDefaultIntf();
  const auto* solid = dynamic_cast<const ISolidFill*>(black->GetLineStyle()->GetFill().get());
  ASSERT_NE(nullptr, solid);
  EXPECT_EQ(0xFF000000u, solid->GetColor().ToColor(nullptr).ToArgb());
  EXPECT_TRUE(black->GetLineStyle()->GetWidth().IsNull());
}

TEST(TxPr, BodiesCompareOnlyWithAValue) {
  TBodyPr a = TBodyPr::Empty();
  TBodyPr b = TBodyPr::Empty();
  // While HasValue is false, no field is compared.
  b.LeftInset = 7;  // not looked at without a value
  EXPECT_TRUE(a == b);
  b.HasValue = true;
  EXPECT_FALSE(a == b);
  // Once LeftInset is set to 7, Default equals b, which has a value and an inset of 7.
  a = TBodyPr::Default();
  EXPECT_FALSE(a == b);
  a.LeftInset = 7;
  EXPECT_TRUE(a == b);
  TTxPr t = TTxPr::Create(b, u"<a:lstStyle/>", TDrawingRichString::FromText(u"x"));
  // A clone of text properties compares equal to the original.
  EXPECT_TRUE(t == t.Clone());
  EXPECT_FALSE(t.IsEmpty());
  EXPECT_TRUE(TTxPr::Empty().IsEmpty());
}

}  // namespace
