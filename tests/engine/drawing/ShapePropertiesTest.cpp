// Shape properties: deep copies of group trees, the options and anchor of a
// group, alternative text, nested paths, the fill picture and the binary
// search of a member list.

#include <gtest/gtest.h>

#include "engine/core/TestHelpers.h"
#include "engine/core/DzvFont.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/FakeDrawingWorkbook.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeFormula.h"
#include "engine/drawing/ShapeGuide.h"
#include "engine/drawing/ShapeProperties.h"

using namespace dzv;

namespace {

// Option ids used below; GetFillImage reads kFillBlip as the fill picture, and kFillWidth and
// kFillHeight as its size, divided so that 127000 comes back as 10 and 254000 as 20.
constexpr TShapeOption kFillBlip = 390, kFillWidth = 393, kFillHeight = 394, kName = 896, kDescription = 897,
                       kWordArt = 192, kWordArtRtf = 193;

// A picture store whose picture n is the bytes n, n, n, and whose picture
// records hold their data after a 25-byte header.
class RecordingPictureBook : public dzv::testing::FakeDrawingWorkbook {
 public:
  // Each requested object path is kept so a test can check which path a member passes; the byte
  // written is the index truncated to 8 bits.
  void GetImage(int32_t index, const plat::UString& objectPath, plat::TStream& stream, TXlsImgType&) override {
    Paths.push_back(objectPath);
    const auto n = static_cast<uint8_t>(index);
    stream.WriteBytes(plat::TBytes{n, n, n});
  }
  // Each requested kind is kept; a record of 25 bytes or fewer yields no data.
  plat::TBytes GetBlipImageData(const plat::TBytes& blip, int32_t kind) override {
    Kinds.push_back(kind);
    return blip.size() > 25 ? plat::TBytes(blip.begin() + 25, blip.end()) : plat::TBytes();
  }
  std::vector<plat::UString> Paths;
  std::vector<int32_t> Kinds;
};

// One adjust guide "adj" at 16667 lets a clone be checked for both the geometry name and an av
// list count of 1.
TShapeGeomRef AdjustedRoundRect() {
  TShapeGeomRef geometry = TShapeGeom::CreateIntf(u"roundRect");
  geometry->GetAvList().Add(TShapeGuide::Create(u"adj", TShapeVal::Create(16667)));
  return geometry;
}

// A group at C3 holding a rectangle with a picture fill (picture 3 of the
// store), a hyperlink and a rounded geometry, and a second member.
TShapePropertiesRef GroupWithPictureMember() {
  // The group has its own anchor with Row1 2, and a child frame of 0..100 for the members' child
  // anchors.
  TShapePropertiesRef group = TShapeProperties::CreateIntf();
  group->ObjectPath = u"\\4";
  group->ObjectType = 0;
  group->ClientAnchor = TClientAnchor::CreateChecked(0, 2, 0, 2, 0, 6, 0, 5, 0);
  group->ClientAnchor.ChildAnchor = TChildAnchor::Create(0, 0, 100, 100);
  TShapePropertiesRef member = TShapeProperties::CreateIntf();
  member->ObjectPath = u"\\4\\1";
  member->ShapeId = 1026;
  member->ShapeType = 1;
  member->ChildAnchor = TChildAnchor::Create(10, 10, 50, 50);
  // A picture reference to index 3 of the store rather than bytes, so reading it needs the
  // workbook and the member's path.
  member->ShapeOptions->SetValue(kFillBlip, TShapeOptionValue::FromPictureIndex(true, 3));
  member->ShapeOptions->SetNumber(kFillWidth, 127000, 0);
  member->ShapeOptions->SetNumber(kFillHeight, 254000, 0);
  member->ShapeOptions->SetHyperlink(
      TDrawingHyperlink::Create(u"https://example.com/group", u"", u"", u"", false, true, false));
  member->ShapeGeom = AdjustedRoundRect();
  member->ShapeFill = TShapeFill::CreateIntf(true, TSolidFill::CreateIntf(TDrawingColor::FromRgb(1, 2, 3)));
  member->ShapeLine = TShapeLine::CreateDefaultIntf();
  member->ShapeFont = TShapeFont::CreateIntf(1, TDrawingColor::FromRgb(4, 5, 6));
  // The member becomes child 1: GetChild counts from one, as the range checks further down show.
  group->AddChild(member);
  TShapePropertiesRef second = TShapeProperties::CreateIntf();
  second->ObjectPath = u"\\4\\2";
  second->ShapeId = 1027;
  group->AddChild(second);
  return group;
}

TEST(ShapeProperties, ANewShapeIsPrintedVisibleWithoutObjectTypeAndWithEmptyOptions) {
  const TShapePropertiesRef p = TShapeProperties::CreateIntf();
  EXPECT_TRUE(p->Print);
  EXPECT_TRUE(p->Visible);
  EXPECT_EQ(-1, p->ObjectType);
  ASSERT_NE(nullptr, p->ShapeOptions);
  EXPECT_TRUE(p->ShapeOptions->GetKeys().empty());
  EXPECT_TRUE(p->ClientAnchor.IsNull());
  EXPECT_EQ(0, p->GetChildCount());
  // The stored field is the id plus one, so 1025 is held as 1026; after Clear both id and site
  // read as -1.
  TShapeConnectionRef connection = TShapeConnectionRef::Create(1025, 2);
  EXPECT_EQ(1026, connection.ShapeIdPlusOne);
  connection.Clear();
  EXPECT_EQ(-1, connection.GetShapeId());
  EXPECT_EQ(-1, connection.GetSite());
}

TEST(ShapeProperties, CloneOfAGroupOwnsEverythingAndOutlivesItsSource) {
  RecordingPictureBook book;
  TShapePropertiesRef source = GroupWithPictureMember();
  const TShapePropertiesRef copy = source->CloneIntf();

  ASSERT_EQ(2, copy->GetChildCount());
  const TShapeProperties& member = *source->GetChild(1);
  const TShapeProperties& copied = *copy->GetChild(1);
  // Each owned part must be a distinct object; where Equals is checked, the copy must also match
  // its source.
  EXPECT_NE(&member, &copied);
  EXPECT_NE(member.ShapeOptions, copied.ShapeOptions);
  EXPECT_TRUE(member.ShapeOptions->Equals(copied.ShapeOptions.get()));
  // The geometry is a bound copy: equal, not shared.
  ASSERT_NE(nullptr, copied.ShapeGeom);
  EXPECT_NE(member.ShapeGeom, copied.ShapeGeom);
  EXPECT_TRUE(member.ShapeGeom->Equals(copied.ShapeGeom.get()));
  EXPECT_NE(member.ShapeFill, copied.ShapeFill);
  EXPECT_TRUE(member.ShapeFill->Equals(copied.ShapeFill.get()));
  EXPECT_NE(member.ShapeLine, copied.ShapeLine);
  EXPECT_NE(member.ShapeFont, copied.ShapeFont);
  EXPECT_TRUE(copy->ClientAnchor.Equals(source->ClientAnchor));

  // A member added to the copy is the copy's alone.
  copy->AddChild(TShapeProperties::CreateIntf());
  EXPECT_EQ(2, source->GetChildCount());

  // With the source gone the copy still has its picture and its link.
  source.reset();
  double width = 0, height = 0;
  EXPECT_EQ((plat::TBytes{3, 3, 3}), copied.GetFillImage(&book, width, height));
  // The store is asked for picture 3 with "1", the part of "\\4\\1" below the group.
  EXPECT_EQ(std::vector<plat::UString>{u"1"}, book.Paths);  // the path below the group
  EXPECT_EQ(10, width);
  EXPECT_EQ(20, height);
  EXPECT_TRUE(copied.ShapeOptions->GetValue(kFillBlip).IsPictureIndex);
  EXPECT_EQ(u"https://example.com/group", copied.ShapeOptions->GetHyperlink(898, TDrawingHyperlink::Empty()).Target);
  EXPECT_EQ(u"roundRect", copied.ShapeGeom->GetName());
  EXPECT_EQ(1, copied.ShapeGeom->GetAvList().GetCount());
}

TEST(ShapeProperties, AGroupWithoutItsOwnAnchorSpeaksThroughItsFirstMember) {
  TShapePropertiesRef group = GroupWithPictureMember();
  group->ShapeOptions->SetString(kDescription, u"the group");
  // With its own anchor the group answers with its own options and anchor (Row1 2).
  EXPECT_EQ(group->ShapeOptions, group->GetEffectiveOptions());
  EXPECT_EQ(2, group->GetEffectiveAnchor().Row1);

  // Once the group's anchor is null, the effective options come from its first member.
  group->ClientAnchor = TClientAnchor::Null();
  const TShapePropertiesRef& first = group->GetChild(1);
  EXPECT_EQ(first->ShapeOptions, group->GetEffectiveOptions());
  // The first member has a shape type: no anchor is borrowed from it.
  first->ClientAnchor = TClientAnchor::CreateChecked(0, 7, 0, 1, 0, 8, 0, 2, 0);
  // A first member with ShapeType 1 lends no anchor; with ShapeType 0 its Row1 of 7 is borrowed.
  EXPECT_TRUE(group->GetEffectiveAnchor().IsNull());
  first->ShapeType = 0;
  EXPECT_EQ(7, group->GetEffectiveAnchor().Row1);
  // A group of one member keeps its own (null) anchor.
  TShapePropertiesRef single = TShapeProperties::CreateIntf();
  single->AddChild(first);
  EXPECT_TRUE(single->GetEffectiveAnchor().IsNull());
  // Valid indexes run from 1 to the child count; 0 and 3 both raise for two members.
  EXPECT_THROW(group->GetChild(3), plat::Exception);
  EXPECT_THROW(group->GetChild(0), plat::Exception);
}

TEST(ShapeProperties, AltTextPrefersTheDescriptionThenWordArtThenTheName) {
  struct TCase {
    const char16_t* Description;
    const char16_t* WordArt;
    const char16_t* Rtf;
    const char16_t* Expected;
  };
  // Each row clears one more source, so the next source in the order wins; the kName option is
  // never used, and the last row falls back to ShapeName.
  const TCase cases[] = {{u"descr", u"art", u"rtf", u"descr"},
                         {u"", u"art", u"rtf", u"art"},
                         {u"", u"", u"rtf", u"rtf"},
                         {u"", u"", u"", u"Box 1"}};
  for (const TCase& c : cases) {
    TShapePropertiesRef p = TShapeProperties::CreateIntf();
    p->ShapeName = u"Box 1";
    p->ShapeOptions->SetString(kDescription, c.Description);
    p->ShapeOptions->SetString(kWordArt, c.WordArt);
    p->ShapeOptions->SetString(kWordArtRtf, c.Rtf);
    p->ShapeOptions->SetString(kName, u"not used");
    EXPECT_EQ(plat::UString(c.Expected), p->GetAltText());
  }
  TShapePropertiesRef none = TShapeProperties::CreateIntf();
  none->ShapeName = u"Box 2";
  // With no option list at all the text is empty, not ShapeName.
  none->ShapeOptions = nullptr;
  EXPECT_EQ(u"", none->GetAltText());
}

TEST(ShapeProperties, NestedPathsAndShapeKeys) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"\\3", u""}, {u"\\3\\1", u"1"}, {u"\\3\\1\\4", u"1\\4"}, {u"3\\1", u""}, {u"", u""}};
  TShapeProperties p;
  for (const auto& [path, nested] : cases) {
    p.ObjectPath = path;
    EXPECT_EQ(plat::UString(nested), p.GetNestedPath()) << plat::ToUtf8(path);
  }
  p.ShapeId = 1025;
  // The key is "|" followed by the decimal id.
  EXPECT_EQ(u"|1025", p.GetShapeIdKey());
}

TEST(ShapeProperties, FillPictureFromAPictureRecord) {
  RecordingPictureBook book;
  TShapeProperties p;
  double width = -1, height = -1;
  // With no fill picture the result is empty and width is reset from -1 to 0.
  EXPECT_TRUE(p.GetFillImage(&book, width, height).empty());
  EXPECT_EQ(0, width);
  // A PNG picture record (instance 0x6E0): its data.
  plat::TBytes png(25, 0);
  // The first two bytes are the record word in little-endian order (here 0x6E00, kind 3); the data
  // starts after the 25-byte header.
  png[0] = 0x00;
  png[1] = 0x6E;
  png.insert(png.end(), {0x89, 'P', 'N', 'G'});
  p.ShapeOptions->SetBytes(kFillBlip, png, true);
  EXPECT_EQ((plat::TBytes{0x89, 'P', 'N', 'G'}), p.GetFillImage(&book, width, height));
  EXPECT_EQ(std::vector<int32_t>{3}, book.Kinds);
  // Height is 0 because no fillHeight option is set.
  EXPECT_EQ(0, height);  // no fillHeight
  // An unknown record kind gives no picture.
  plat::TBytes unknown = png;
  // The word 0x1200 is not in the kind table, so no picture comes back.
  unknown[1] = 0x12;
  p.ShapeOptions->SetBytes(kFillBlip, unknown, true);
  EXPECT_TRUE(p.GetFillImage(&book, width, height).empty());
  // 0x6E10 differs from the PNG word 0x6E00 only in bit 4, yet gives 8, the same result as a
  // record too short to hold its header.
  const std::pair<uint16_t, int32_t> kinds[] = {{0x2160, 1}, {0x3D40, 0}, {0x46A0, 2}, {0x6E00, 3}, {0x7A80, 4},
                                                {0x6E10, 8}};
  for (const auto& [word, kind] : kinds) {
    plat::TBytes record{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), 0, 0};
    plat::TBytes image;
    EXPECT_EQ(kind, BlipToImageStream(nullptr, record, image)) << word;
  }
  plat::TBytes image;
  EXPECT_EQ(8, BlipToImageStream(nullptr, {0x00, 0x6E, 0}, image));  // too short
}

TEST(ShapePropertiesList, BinarySearchFindsTheFirstOfEqualItems) {
  TShapePropertiesList list;
  for (int64_t id : {2, 4, 4, 4, 9}) {
    TShapePropertiesRef p = TShapeProperties::CreateIntf();
    p->ShapeId = id;
    list.Add(p);
  }
  const TShapePropertiesComparer byId = [](const TShapeProperties* a, const TShapeProperties* b) {
    return a->ShapeId < b->ShapeId ? -1 : (a->ShapeId > b->ShapeId ? 1 : 0);
  };
  // On a miss the result is the bitwise complement of the insertion point: 5 falls before index 4
  // (9), giving ~4; for the three 4s the first one, index 1, is found.
  const std::pair<int64_t, int32_t> cases[] = {{4, 1}, {2, 0}, {9, 4}, {1, ~0}, {5, ~4}, {10, ~5}};
  for (const auto& [id, expected] : cases) {
    TShapeProperties wanted;
    wanted.ShapeId = id;
    EXPECT_EQ(expected, list.BinarySearch(&wanted, byId)) << id;
  }
  // Without a comparer the items are compared by identity.
  TShapePropertiesList one;
  // With no comparer only the same object matches, so list[2] is found at 0 in a list holding just
  // that object.
  one.Add(list[2]);
  EXPECT_EQ(0, one.BinarySearch(list[2].get()));
  // Insertion is allowed up to the count: 7 is past the 5 items and raises, while 5 appends.
  EXPECT_THROW(list.Insert(7, nullptr), plat::Exception);
  list.Insert(5, TShapeProperties::CreateIntf());
  EXPECT_EQ(6, list.GetCount());
  // CloneDeep copies each item, so the pointers differ and the ids stay the same.
  const TShapePropertiesList deep = list.CloneDeep();
  ASSERT_EQ(6, deep.GetCount());
  EXPECT_NE(list[0], deep[0]);
  EXPECT_EQ(2, deep[0]->ShapeId);
}

}  // namespace
