// The option list of an autoshape: checked setters and their messages,
// 16.16 limits, Boolean groups, key order, pictures by index, and copies
// that keep the decoded hyperlink and picture references.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/DzvMessages.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/DzvFont.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/FakeDrawingWorkbook.h"
#include "engine/drawing/HLinkFactory.h"
#include "engine/drawing/ShapeOptionList.h"

using namespace dzv;
using dzvtest::CoreErrorOf;

namespace {

// A workbook whose picture store answers picture n of any object with the
// bytes n, n + 1 and remembers the path it was asked for.
class PictureBook : public dzv::testing::FakeDrawingWorkbook {
 public:
  void GetImage(int32_t index, const plat::UString& objectPath, plat::TStream& stream, TXlsImgType&) override {
    AskedPath = objectPath;
    stream.WriteBytes(plat::TBytes{static_cast<uint8_t>(index), static_cast<uint8_t>(index + 1)});
  }
  plat::UString AskedPath;
};

plat::UString MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return e.Message();
  }
  return u"(nothing raised)";
}

TEST(ShapeOptionListChecks, FixedPointEncodingAndItsLimits) {
  const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  const std::pair<double, int64_t> encoded[] = {{1.5, 98304}, {-0.1, -6554}, {-1, -65536}, {0.00001, 0},
                                                 {32767.99999, 2147483647}};
  for (const auto& [value, number] : encoded) {
    list->SetFixed(4, value, 0);
    EXPECT_EQ(number, list->GetNumber(4, 7)) << value;
  }
  list->SetFixed(4, 1.5, 0);
  EXPECT_EQ(1.5, list->GetFixed(4, 0));
  EXPECT_EQ(98304, list->GetInt(4, 7));
  // Values with no 16.16 form raise and leave the stored value alone.
  for (double bad : {1e300, -1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(list->SetFixed(4, bad, 0), plat::EOverflow) << bad;
    EXPECT_EQ(98304, list->GetNumber(4, 0));
  }
  // A value equal to its default still removes the option.
  list->SetFixed(4, 2, 2);
  EXPECT_FALSE(list->GetValue(4).HasValue());
}

TEST(ShapeOptionListChecks, CheckedSettersAcceptOnlyTheirStorageType) {
  const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  EXPECT_EQ(196, CoreErrorOf([&] { list->SetStringChecked(4, u"x"); }));
  EXPECT_EQ(u"Value type is invalid for ShapeOption \"Rotation\".",
            MessageOf([&] { list->SetStringChecked(4, u"x"); }));
  EXPECT_EQ(u"Value type is invalid for ShapeOption \"wzName\".", MessageOf([&] { list->SetValueChecked(896, 1); }));
  // An id without a name has an empty one in the message.
  EXPECT_EQ(u"Value type is invalid for ShapeOption \"\".", MessageOf([&] { list->SetBoolChecked(5, true); }));
  EXPECT_EQ(196, CoreErrorOf([&] { list->SetBoolChecked(459, true); }));
  EXPECT_EQ(196, CoreErrorOf([&] { list->SetHyperlinkChecked(896, TDrawingHyperlink::Empty()); }));
  EXPECT_EQ(196, CoreErrorOf([&] { list->SetPictureChecked(0x0145, {1}); }));
  EXPECT_EQ(196, CoreErrorOf([&] { list->SetComplexChecked(260, {1}); }));
  EXPECT_TRUE(list->GetKeys().empty());  // nothing stored by a setter that raised

  list->SetValueChecked(4, 1.5);    // fixed point
  list->SetValueChecked(459, -2.9);  // signed: truncated toward zero
  list->SetValueChecked(448, 0xFF);  // unsigned
  list->SetBoolChecked(508, true);
  list->SetStringChecked(896, u"Box");
  list->SetPictureChecked(260, {1, 2});
  list->SetComplexChecked(0x0145, {3, 4});
  EXPECT_EQ(98304, list->GetNumber(4, 0));
  EXPECT_EQ(-2, list->GetNumber(459, 0));
  EXPECT_EQ(0xFFu, list->GetCardinal(448, 0));
  EXPECT_TRUE(list->GetBool(508, false));
  EXPECT_EQ(u"Box", list->GetString(896, u""));
  EXPECT_TRUE(list->GetValue(260).IsImageByteArray());
  EXPECT_EQ((plat::TBytes{3, 4}), list->GetBytes(0x0145));
  list->SetValueChecked(459, 0);  // the default 0 removes it
  EXPECT_FALSE(list->GetValue(459).HasValue());
}

TEST(ShapeOptionListChecks, NamesOfTheIds) {
  const std::pair<TShapeOption, const char16_t*> cases[] = {
      {0, u"None"},          {4, u"Rotation"},   {119, u"LockRotation"},        {127, u"fLockAgainstGrouping"},
      {898, u"pihlShape"},   {959, u"fPrint"},   {1551, u"lineBottomDashStyle"}, {5, u""},
      {505, u"fInsetPen"},   {140, u""},         {1552, u""},  {-1, u""}};
  for (const auto& [id, name] : cases) EXPECT_EQ(plat::UString(name), ShapeOptionName(id)) << id;
}

TEST(ShapeOptionListChecks, BooleanGroupsKeepTheirUseBits) {
  const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  list->SetBool(119, true);
  EXPECT_EQ((1 << 8) | (1 << 24), list->GetNumber(127, 0));
  list->SetBoolBit(127, false, 0);  // fLockAgainstGrouping, bit 0
  EXPECT_EQ((1 << 8) | (1 << 24) | (1 << 16), list->GetNumber(127, 0));
  EXPECT_FALSE(list->GetBoolBit(127, true, 0));
  EXPECT_TRUE(list->GetBoolBit(127, true, 3));  // no use bit: the default
  EXPECT_FALSE(list->GetBoolBit(127, false, 3));
  // A holder that holds bytes gives the default.
  list->SetBytes(127, {1}, false);
  EXPECT_TRUE(list->GetBool(119, true));
}

TEST(ShapeOptionListChecks, NumbersOf32BitsAreSignExtended) {
  const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  list->SetNumber(385, 0xFFFFFFFEll, 0);
  EXPECT_EQ(-2, list->GetNumber32(385, 0));
  EXPECT_EQ(0xFFFFFFFEu, list->GetCardinal(385, 0));
  EXPECT_EQ(-5, list->GetNumber32(386, -5));
}

TEST(ShapeOptionListChecks, KeysFollowTheDictionaryOrder) {
  const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  for (TShapeOption id : {459, 4, 385, 896}) list->SetNumber(id, 1, 0);
  EXPECT_EQ((std::vector<TShapeOption>{459, 4, 385, 896}), list->GetKeys());
  list->SetNumber(4, 0, 0);  // removed
  list->SetNumber(1, 1, 0);  // takes the freed place
  EXPECT_EQ((std::vector<TShapeOption>{459, 1, 385, 896}), list->GetKeys());
}

TEST(ShapeOptionListChecks, PicturesComeFromBytesOrTheWorkbooksStoreByIndex) {
  PictureBook book;
  const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  list->SetValue(260, TShapeOptionValue::FromPictureIndex(true, 7));
  list->SetValue(390, TShapeOptionValue::FromNumber(7));  // a number, not a picture reference
  list->SetValue(453, TShapeOptionValue::FromPictureIndex(true, 0));
  list->SetBytes(0x0145, {9, 9}, false);
  list->SetBytes(454, {8}, true);
  EXPECT_EQ((plat::TBytes{7, 8}), list->GetPictureBytes(&book, u"\\3\\1", 260));
  EXPECT_EQ(u"\\3\\1", book.AskedPath);
  EXPECT_TRUE(list->GetPictureBytes(&book, u"", 390).empty());
  EXPECT_TRUE(list->GetPictureBytes(&book, u"", 453).empty());
  EXPECT_EQ((plat::TBytes{9, 9}), list->GetPictureBytes(&book, u"", 0x0145));
  EXPECT_TRUE(list->GetPictureBytes(&book, u"", 454).empty());  // image bytes are not handed out
  EXPECT_TRUE(list->GetPictureBytes(&book, u"", 261).empty());  // absent
}

TEST(ShapeOptionListChecks, ClonesKeepTheHyperlinkAndPictureReferences) {
  PictureBook book;
  const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
  list->SetValue(390, TShapeOptionValue::FromPictureIndex(true, 4));
  list->SetBytes(0x0145, {1, 2, 3}, false);
  const TDrawingHyperlink link =
      TDrawingHyperlink::Create(u"https://example.com/doc", u"", u"tip", u"", false, true, false);
  list->SetHyperlink(link);
  const TShapeOptionListRef copy = list->Clone();
  EXPECT_TRUE(copy->GetValue(390).IsPictureIndex);
  EXPECT_EQ((plat::TBytes{4, 5}), copy->GetPictureBytes(&book, u"", 390));
  EXPECT_EQ(link, copy->GetHyperlink(898, TDrawingHyperlink::Empty()));
  EXPECT_TRUE(list->Equals(copy.get()));
  EXPECT_TRUE(copy->Equals(list.get()));
  // The bytes are shared, not copied.
  EXPECT_EQ(list->GetValue(0x0145).Bytes, copy->GetValue(0x0145).Bytes);
  EXPECT_TRUE(TShapeOptionValue::FromPictureIndex(true, 4).Copy().IsPictureIndex);
  // Changing the copy leaves the source as it was.
  copy->SetNumber(390, 0, 0);
  EXPECT_TRUE(list->GetValue(390).IsPictureIndex);
  EXPECT_FALSE(list->Equals(copy.get()));
}

TEST(ShapeOptionListChecks, ValuesAndTheirKinds) {
  // An empty value is equal to nothing, not even another empty value.
  EXPECT_FALSE(TShapeOptionValue::Empty().Equals(TShapeOptionValue::Empty()));
  EXPECT_TRUE(TShapeOptionValue::FromNumber(3).Equals(TShapeOptionValue::FromPictureIndex(true, 3)));
  EXPECT_FALSE(TShapeOptionValue::FromNumber(3).Equals(TShapeOptionValue::FromBytes({3}, false)));
  const TShapeOptionValue image = TShapeOptionValue::FromBytes({1}, true);
  EXPECT_EQ((plat::TBytes{1}), image.GetBytes());
  EXPECT_EQ(192, CoreErrorOf([&] { image.AsHyperLink(); }));
  EXPECT_EQ(u"Incompatible Types: Value is of type ImageByteArray and should be of type ByteArray.",
            MessageOf([&] { image.AsHyperLink(); }));
  EXPECT_EQ(u"Incompatible Types: Value is of type Empty and should be of type Number.",
            MessageOf([] { TShapeOptionValue::Empty().AsNumber(); }));
}

TEST(ShapeOptionListChecks, WithoutAHyperlinkFactoryDecodingSaysSo) {
  // The engine registers its factory at start: drop it in a child process.
  EXPECT_EXIT(
      {
        THLinkFactory::Register(nullptr);
        const TShapeOptionListRef list = TShapeOptionList::CreateIntf();
        list->SetBytes(898, {1, 2, 3, 4}, false);
        const plat::UString message = MessageOf([&] { list->GetHyperlink(898, TDrawingHyperlink::Empty()); });
        std::_Exit(message == u"DudoZov has not been initialized for the current platform." ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
