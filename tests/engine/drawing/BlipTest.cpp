// Blips and their picture transforms: copies, equality, order and lists.

#include <gtest/gtest.h>

#include "engine/drawing/Blip.h"
#include "platform/rtl/Exception.h"

using namespace dzv;

namespace {

const uint8_t kPng[] = {0x89, 'P', 'N', 'G', 1, 2, 3};

std::unique_ptr<TBlipTransformList> TwoTransforms() {
  TBlipTransformList::TEntries entries;
  entries.push_back(std::make_unique<TAlphaModFixBlipTransform>(0.5));
  entries.push_back(std::make_unique<TColorChangeBlipTransform>(TDrawingColor::FromRgb(255, 255, 255),
                                                                TDrawingColor::FromRgb(0, 0, 0), true));
  return TBlipTransformList::CreateFrom(std::move(entries));
}

TBlipRef Png(const TBlipTransformList* transforms, int32_t pictureIndex = -1) {
  return TBlip::CreateIntf3(TBlipCompression::Print, kPng, u"a.png", u"image/png", transforms, pictureIndex);
}

}  // namespace

// Two blips that differ only in picture index (3 and 7) must still be equal, compare as 0 and hash
// alike, while Clone keeps the index; CreateIntf2, given no index, gives -1.
TEST(Blip, PictureIndexTakesNoPartInEqualityOrderOrHash) {
  const auto list = TwoTransforms();
  const TBlipRef a = Png(list.get(), 3), b = Png(list.get(), 7);
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->CompareTo(b.get()), 0);
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
  EXPECT_EQ(b->Clone()->GetPictureIndex(), 7);
  EXPECT_EQ(TBlip::CreateIntf2(TBlipCompression::None, kPng, u"", u"")->GetPictureIndex(), -1);
}

// The blip is built from a byte vector and a list it does not take over; afterwards the caller
// changes its bytes and grows, then frees, its list.
TEST(Blip, KeepsItsOwnCopiesOfBytesAndTransforms) {
  plat::TBytes bytes(std::begin(kPng), std::end(kPng));
  auto list = TwoTransforms();
  const TBlipRef blip = TBlip::CreateIntf(TBlipCompression::None, bytes, u"", u"image/png", list.get());
  const TBlipRef before = blip->Clone();
  // Different list and entry addresses show that the blip holds its own copies, not the caller's
  // pointers.
  EXPECT_NE(blip->GetTransforms(), list.get());
  EXPECT_NE(blip->GetTransforms()->GetItem(0), list->GetItem(0));
  // Editing the source buffer after creation must not reach the blip, whose first byte stays 0x89.
  bytes[0] = 0;
  // Add consumes the old list, so the blip's copy must survive both this growth to three entries
  // and the reset that follows; it still reports two.
  list = TBlipTransformList::Add(std::move(list), std::make_unique<TAlphaModFixBlipTransform>(0.1));
  list.reset();
  EXPECT_TRUE(blip->Equals(before.get()));
  EXPECT_EQ(blip->GetData()[0], 0x89);
  EXPECT_EQ(blip->GetTransforms()->GetCount(), 2);
}

// A null transform list and an empty one are told apart: null orders first, giving -1 one way and
// 1 the other, and the two hash differently.
TEST(Blip, AbsentListOrdersBeforeAnEmptyOne) {
  const TBlipTransformList empty;
  const TBlipRef without = Png(nullptr), with = Png(&empty);
  EXPECT_FALSE(without->Equals(with.get()));
  EXPECT_EQ(without->CompareTo(with.get()), -1);
  EXPECT_EQ(with->CompareTo(without.get()), 1);
  EXPECT_NE(without->GetHashCode(), with->GetHashCode());
}

// Each probe differs from base in one field and orders before it on that field, even though its
// later fields, such as "z", would order it after base.
TEST(Blip, OrderRunsCompressionBytesNamesThenTransforms) {
  const uint8_t shorter[] = {0xFF};
  auto blip = [](TBlipCompression c, std::span<const uint8_t> data, const char16_t* name, const char16_t* type) {
    return TBlip::CreateIntf2(c, data, name, type);
  };
  const TBlipRef base = blip(TBlipCompression::Screen, kPng, u"b", u"image/png");
  EXPECT_EQ(blip(TBlipCompression::Email, kPng, u"z", u"z")->CompareTo(base.get()), -1);
  // One byte against seven: the shorter data orders first.
  EXPECT_EQ(blip(TBlipCompression::Screen, shorter, u"z", u"z")->CompareTo(base.get()), -1);
  EXPECT_EQ(blip(TBlipCompression::Screen, kPng, u"a", u"z")->CompareTo(base.get()), -1);
  EXPECT_EQ(blip(TBlipCompression::Screen, kPng, u"b", u"image/jpeg")->CompareTo(base.get()), -1);
  // Against null a blip reports -1, and Equals(null) is false.
  EXPECT_EQ(base->CompareTo(nullptr), -1);
  EXPECT_FALSE(base->Equals(nullptr));
}

TEST(BlipTransform, OrderAndEqualityOfTheThreeKinds) {
  // The two unknown transforms share their text and differ only in name; "lum" orders before the
  // empty name.
  const TUnknownBlipTransform lum(u"lum", u"<a:lum/>"), unnamed(u"", u"<a:lum/>");
  EXPECT_EQ(lum.CompareTo(&unnamed), -1);
  EXPECT_EQ(unnamed.CompareTo(&lum), 1);
  // Against null an unknown transform reports 1, unlike a blip, which reports -1.
  EXPECT_EQ(lum.CompareTo(nullptr), 1);

  const auto white = TDrawingColor::FromRgb(255, 255, 255), black = TDrawingColor::FromRgb(0, 0, 0);
  // These colour changes differ only in their flag, and false orders before true.
  const TColorChangeBlipTransform noAlpha(white, black, false), withAlpha(white, black, true);
  EXPECT_FALSE(noAlpha.Equals(&withAlpha));
  EXPECT_EQ(noAlpha.CompareTo(&withAlpha), -1);

  // Alpha transforms with the same amount are equal and hash alike.
  const TAlphaModFixBlipTransform half(0.5), alsoHalf(0.5);
  EXPECT_TRUE(half.Equals(&alsoHalf));
  EXPECT_EQ(half.GetHashCode(), alsoHalf.GetHashCode());
  // Kinds first: unknown 0, colour change 1, alpha 2.
  EXPECT_EQ(lum.CompareTo(&half), -1);
  // The alpha kind, 2, orders after the colour-change kind, 1, whatever their fields hold.
  EXPECT_EQ(half.CompareTo(&noAlpha), 1);
  EXPECT_FALSE(half.Equals(&lum));
  EXPECT_TRUE(half.Clone()->Equals(&half));
}

// Add, given a unique_ptr, moves the existing entries into the result unchanged, so addresses
// taken before the call still match.
TEST(BlipTransformList, AddWithoutCopyingTakesOverTheEntries) {
  auto list = TwoTransforms();
  // These raw addresses stay valid only because ownership of the entries passes to the new list.
  const TBlipTransform* first = list->GetItem(0);
  const TBlipTransform* second = list->GetItem(1);
  auto added = std::make_unique<TAlphaModFixBlipTransform>(0.25);
  const TBlipTransform* third = added.get();
  list = TBlipTransformList::Add(std::move(list), std::move(added));
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetItem(0), first);
  EXPECT_EQ(list->GetItem(1), second);
  EXPECT_EQ(list->GetItem(2), third);
  // The old entries are alive: reading them is clean under AddressSanitizer.
  EXPECT_EQ(dynamic_cast<const TAlphaModFixBlipTransform*>(first)->GetAmount(), 0.5);
}

// Add, given a raw pointer, stores a clone and leaves the caller's object in the caller's hands.
TEST(BlipTransformList, AddWithCopyingClonesAndLeavesTheCallersTransform) {
  auto list = TwoTransforms();
  const TAlphaModFixBlipTransform mine(0.75);
  list = TBlipTransformList::Add(std::move(list), &mine);
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_NE(list->GetItem(2), &mine);
  EXPECT_TRUE(list->GetItem(2)->Equals(&mine));

  // The cast picks the copying overload for null; the null is kept as an empty slot that raises
  // the count to 4 and survives Clone.
  list = TBlipTransformList::Add(std::move(list), static_cast<const TBlipTransform*>(nullptr));
  ASSERT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->GetItem(3), nullptr);
  EXPECT_EQ(list->Clone()->GetItem(3), nullptr);
  // Indices outside 0 to count-1 throw ERangeError, both above and below the range.
  EXPECT_THROW(list->GetItem(4), plat::ERangeError);
  EXPECT_THROW(list->GetItem(-1), plat::ERangeError);
}

TEST(BlipTransformList, OrderEqualityAndCopies) {
  const TBlipTransformList none;
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(none.Clone()->GetCount(), 0);
  // A list built with a count has that many empty entries, as the Compare below relies on.
  const TBlipTransformList twoEmpty(2);
  EXPECT_EQ(twoEmpty.GetCount(), 2);

  const TAlphaModFixBlipTransform alpha(0.5);
  const TBlipTransform* items[] = {nullptr, &alpha};
  // CreateCopyFrom clones present items and keeps null items null.
  const auto copied = TBlipTransformList::CreateCopyFrom(items);
  EXPECT_EQ(copied->GetItem(0), nullptr);
  EXPECT_NE(copied->GetItem(1), &alpha);
  // An empty entry orders before a present one.
  EXPECT_EQ(TBlipTransformList::Compare(&twoEmpty, copied.get()), -1);
  EXPECT_EQ(TBlipTransformList::Compare(copied.get(), &twoEmpty), 1);
  // A null list orders before an empty one, and two null lists compare equal.
  EXPECT_EQ(TBlipTransformList::Compare(nullptr, &none), -1);
  EXPECT_EQ(TBlipTransformList::Compare(nullptr, nullptr), 0);
  // When no entry differs, the list with fewer entries, zero against two, orders first.
  EXPECT_EQ(TBlipTransformList::Compare(&none, &twoEmpty), -1);
  EXPECT_TRUE(copied->Equals(copied->Clone().get()));
  EXPECT_EQ(copied->GetHashCode(), copied->Clone()->GetHashCode());
  // Same count, different entries: one is empty where the other holds an alpha transform, so the
  // lists are not equal.
  EXPECT_FALSE(copied->Equals(&twoEmpty));
}
