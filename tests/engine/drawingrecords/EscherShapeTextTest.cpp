// Text body properties, hyperlinks, names, flags and picture settings of
// property tables, and the tables new objects start with.

#include <gtest/gtest.h>

#include "engine/containers/Pictures.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/drawingrecords/EscherOPTTestSupport.h"

namespace dzv::escher_test {
namespace {

using biff8test::DataPath;

// A record's bytes as written: header, then the table.
std::string Written(const TEscherOPTRecord& r) {
  // Writes the header fields Pre, Id and TotalDataSize as stored, then the built table, so any
  // mismatch between the stored size and the built data shows in the hex string.
  TBytes b;
  Put16(b, static_cast<uint32_t>(r.Pre));
  Put16(b, static_cast<uint32_t>(r.Id));
  Put32(b, static_cast<uint32_t>(r.TotalDataSize));
  const TBytes data = r.BuildData();
  b.insert(b.end(), data.begin(), data.end());
  return Hex(b.data(), b.size());
}

// Ids in the order Options iterates them; the OLE test below expects this order to be ascending.
std::vector<int32_t> Ids(const TEscherOPTRecord& r) {
  std::vector<int32_t> ids;
  for (const auto& [id, v] : r.Options) ids.push_back(id);
  return ids;
}

TEST(EscherShapeText, BodyPropertiesWriteOnlyWhatDiffersFromTheDefaults) {
  auto plain = DecodeOpt(1, OptTable({{0x00BF, 0x000A000A}}));
  // Default body properties still touch 0x00BF: it stays as the only id, now holding 0.
  plain->SetBodyPr(TBodyPr::Default());
  EXPECT_EQ((std::vector<int32_t>{0x00BF}), Ids(*plain));
  EXPECT_EQ(0x00000000u, plain->GetUInt(0x00BF, 1));  // fAutoTextMargin and fFitShapeToText cleared with their use bits
  // The text insets are still reported as present after the default body is written.
  EXPECT_TRUE(plain->HasTextInsets());

  auto bottom = DecodeOpt(0, {});
  TBodyPr b = TBodyPr::Default();
  b.Anchor = TBodyAnchor::Bottom;
  b.AnchorCtr = true;
  b.Wrap = false;
  b.AutoFit = true;
  b.LeftInset = 0;
  bottom->SetBodyPr(b);
  // Bottom anchoring with centring is stored as 5.
  EXPECT_EQ(5, bottom->GetInt(0x0087, 0));
  // Turning wrap off stores 2.
  EXPECT_EQ(2, bottom->GetInt(0x0085, 0));
  // The fallback of -1 shows a left inset of 0 is written, even though it is 0.
  EXPECT_EQ(0, bottom->GetInt(0x0081, -1));
  // AutoFit sets both a value bit and its use bit.
  EXPECT_EQ(0x00020002u, bottom->GetUInt(0x00BF, 0));
  // Reading the text properties back gives a body equal to the one written.
  EXPECT_TRUE(bottom->GetTxPr(nullptr).BodyPr == b);

  // A body without a value is kept and writes nothing.
  auto none = DecodeOpt(0, {});
  none->SetBodyPr(TBodyPr::Empty());
  // Unlike Default, Empty writes no properties at all.
  EXPECT_TRUE(none->Options.empty());
}

TEST(EscherShapeText, HiddenAndShownAgainKeepsTheUseBit) {
  auto r = DecodeOpt(0, {});
  EXPECT_TRUE(r->IsVisible());
  r->SetVisible(false);
  // Hiding sets a value bit together with its use bit.
  EXPECT_EQ(0x00020002u, r->GetUInt(0x03BF, 0));
  EXPECT_FALSE(r->IsVisible());
  r->SetVisible(true);
  // Showing again clears only the value bit; the use bit stays, so the word does not return to
  // absent.
  EXPECT_EQ(0x00020000u, r->GetUInt(0x03BF, 0));
  EXPECT_TRUE(r->IsVisible());
}

TEST(EscherShapeText, LocksFlagsAndPictureSettings) {
  // A picture read from a file reports its lock and resize flags as set.
  auto picture = DecodeOpt(1, OptTable({{0x4104, 0}}));
  // Only 0x4104 is present, yet both the lock and the resize flag read as set.
  EXPECT_TRUE(picture->GetLockAspectRatio());
  EXPECT_TRUE(picture->GetPreferRelativeResize());
  auto rect = DecodeOpt(0, {});
  EXPECT_FALSE(rect->GetLockAspectRatio());
  rect->SetLockAspectRatio(true);
  EXPECT_TRUE(rect->GetLockAspectRatio());
  rect->SetLockAspectRatio(false);
  // Clearing the lock leaves 0x007F holding only its use bit, rather than removing the property.
  EXPECT_EQ(0x00800000u, rect->GetUInt(0x007F, 0));
  rect->SetPreferRelativeResize(false);
  // The same happens with the resize flag in 0x033F.
  EXPECT_EQ(0x00100000u, rect->GetUInt(0x033F, 0));
  EXPECT_FALSE(rect->GetPreferRelativeResize());
  rect->SetGrayscale(true);
  rect->SetBiLevel(true);
  EXPECT_TRUE(rect->GetGrayscale());
  rect->SetGrayscale(false);
  EXPECT_FALSE(rect->GetGrayscale());
  // Grayscale and bi-level are separate flags; clearing one leaves the other set.
  EXPECT_TRUE(rect->GetBiLevel());

  // -1 means there is no transparent colour.
  EXPECT_EQ(-1, rect->GetTransparentColor());
  rect->SetTransparentColor(0x00FF00);
  EXPECT_EQ(0x00FF00, rect->GetTransparentColor());
  // Setting -1 again removes 0x0107 instead of storing it.
  rect->SetTransparentColor(-1);
  EXPECT_FALSE(rect->HasProperty(0x0107));
  rect->SetContrast(0x20000);
  rect->SetContrast(0x10000);
  // A contrast of 0x10000 is not stored, so setting it removes the 0x20000 written before.
  EXPECT_FALSE(rect->HasProperty(0x0108));

  rect->SetCropArea(TCropArea::Create(100, 0, 300, 0));
  EXPECT_EQ(TCropArea::Create(100, 0, 300, 0), rect->GetCropArea());
  // Only non-zero sides are written, so the zero top leaves 0x0101 absent.
  EXPECT_FALSE(rect->HasProperty(0x0101));
  rect->SetCropArea(TCropArea::Create(0, 0, 0, 0));
  EXPECT_FALSE(rect->HasProperty(0x0100));
  rect->SetCropArea(TCropArea::Create(5, 6, 7, 8));
  // All -1 values remove all four crop properties, just as all zeros do.
  rect->SetCropArea(TCropArea{-1, -1, -1, -1});
  for (int32_t id = 0x0100; id <= 0x0103; ++id) EXPECT_FALSE(rect->HasProperty(id)) << id;
}

TEST(EscherShapeText, NamesAndDescriptions) {
  TStoreGroup g;
  TEscherOPTRecord* r = g.NewTable();
  r->SetShapeName(u"Box");
  // Naming registers the table in the drawing's name cache.
  EXPECT_EQ(r, g.DwgCache.OptByNameCache->FindUniqueByName(u"Box"));
  r->SetShapeName(u"Crate");
  // A rename removes the old name from the cache, not only adds the new one.
  EXPECT_EQ(nullptr, g.DwgCache.OptByNameCache->FindUniqueByName(u"Box"));
  EXPECT_EQ(r, g.DwgCache.OptByNameCache->FindUniqueByName(u"Crate"));
  r->SetPictureFileName(u"photo.jpg");
  // The picture's file name serves as the description until 0x0381 is set; after that 0x0381 is
  // used.
  EXPECT_EQ(u"photo.jpg", r->GetDescription());
  r->SetString(0x0381, u"A photo");
  EXPECT_EQ(u"A photo", r->GetDescription());
}

TEST(EscherShapeText, WebAddressesGoThroughTheHyperlinkRecordBody) {
  const TDrawingHyperlink link =
      TDrawingHyperlink::Create(u"https://example.com/page#top", u"", u"", u"", false, true, false);
  auto r = DecodeOpt(0, {});
  // The link is written to 0x0382 and the link object is also kept, so it reads back equal.
  r->SetShapeHyperlink(link);
  ASSERT_TRUE(r->HasProperty(0x0382));
  EXPECT_EQ(link, r->GetShapeHyperlink());
  // A table read back from the bytes has no kept hyperlink: the body is read.
  auto loaded = DecodeOpt(r->Instance(), r->BuildData());
  EXPECT_EQ(link.Target, loaded->GetShapeHyperlink().Target);
  // The option list reads the same body and gets the same target.
  EXPECT_EQ(link.Target, loaded->GetShapeOptions()->GetHyperlink(0x0382, TDrawingHyperlink::Empty()).Target);
  // An empty hyperlink deletes the property.
  r->SetShapeHyperlink(TDrawingHyperlink::Empty());
  EXPECT_FALSE(r->HasProperty(0x0382));
  EXPECT_TRUE(r->GetShapeHyperlink().IsEmpty());
  // A damaged body is an error, not a crash.
  auto damaged = DecodeOpt(1, OptTable({{0x8382, 3}}, {1, 2, 3}));
  EXPECT_THROW(damaged->GetShapeHyperlink(), plat::Exception);
}

// ---------------------------------------------------------------------------
// The tables of new objects

TEST(EscherNewTables, BlocksAreWrittenAsTheyStand) {
  TStoreGroup g;
  const auto shape = TEscherOPTRecord::CreateFromDataShape(&g.GroupCache, &g.DwgCache, nullptr);
  // The new data shape's record, header included, is compared byte for byte.
  EXPECT_EQ("23000bf00c000000bf0008000800bf0110001100", Written(*shape));
  // The OLE object's block lists the line flags before the line colour; the
  // table is saved in id order.
  const TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  const int32_t pngType = static_cast<int32_t>(TXlsImgType::Png);
  auto ole = TEscherOPTRecord::CreateFromDataOleObject(png, pngType, TNewPictureSettings(), nullptr, &g.DwgCache,
                                                       &g.GroupCache, false, u"");
  EXPECT_EQ((std::vector<int32_t>{0x00BF, 0x0104, 0x010B, 0x0181, 0x0183, 0x01C0, 0x01FF, 0x033F}), Ids(*ole));
  // The fallback of 1 shows 0x033F is present and holds 0 when the object is not shown as an icon.
  EXPECT_EQ(0u, ole->GetUInt(0x033F, 1));  // shown as its content: present, 0
  EXPECT_TRUE(ole->GetPreferRelativeResize());
  auto icon = TEscherOPTRecord::CreateFromDataOleObject(png, pngType, TNewPictureSettings(), nullptr, &g.DwgCache,
                                                        &g.GroupCache, true, u"");
  // Shown as an icon, the same word holds a value bit together with its use bit.
  EXPECT_EQ(0x00100010u, icon->GetUInt(0x033F, 0));
  // Released here, before the next tables are made in the same group.
  ole.reset();
  icon.reset();

  // Each pair holds a factory's table and its expected property count.
  const std::pair<std::unique_ptr<TEscherOPTRecord>, int32_t> sizes[] = {
      {TEscherOPTRecord::CreateFromDataNote(&g.GroupCache, &g.DwgCache, nullptr), 9},
      {TEscherOPTRecord::GroupCreateFromData(&g.GroupCache, &g.DwgCache, nullptr), 3},
      {TEscherOPTRecord::CreateDrawingGroupDefaults(&g.GroupCache, &g.DwgCache, nullptr), 3},
      {TEscherOPTRecord::CreateFromDataAutoFilter(&g.GroupCache, &g.DwgCache, nullptr), 4},
      {TEscherOPTRecord::CreateFromDataCheckBox(&g.GroupCache, &g.DwgCache, nullptr), 10},
      {TEscherOPTRecord::CreateFromDataButton(&g.GroupCache, &g.DwgCache, nullptr), 10},
      {TEscherOPTRecord::CreateFromDataGroupBox(&g.GroupCache, &g.DwgCache, nullptr), 8},
      {TEscherOPTRecord::CreateFromDataComboBox(&g.GroupCache, &g.DwgCache, nullptr), 5},
      {TEscherOPTRecord::CreateFromDataListBox(&g.GroupCache, &g.DwgCache, nullptr), 4},
      {TEscherOPTRecord::CreateFromDataLabel(&g.GroupCache, &g.DwgCache, nullptr), 9},
      {TEscherOPTRecord::CreateFromDataSpinOrScroll(&g.GroupCache, &g.DwgCache, nullptr), 3},
      {TEscherOPTRecord::CreateFromDataChart(&g.GroupCache, &g.DwgCache, nullptr), 5},
  };
  for (const auto& [r, n] : sizes) {
    // The instance holds the property count.
    EXPECT_EQ(n, r->Instance());
    // Each property takes 6 bytes and none carries extra data, so 9 properties make 54 bytes.
    EXPECT_EQ(6 * n, r->TotalDataSize);
    EXPECT_EQ(static_cast<size_t>(6 * n), r->BuildData().size());
  }
}

TEST(EscherNewTables, WhatNewObjectsLookLike) {
  TStoreGroup g;
  TPaletteWorkbook book;
  // With the workbook set on the group cache, colours can be read through the palette.
  g.GroupCache.Workbook = &book;
  const auto note = TEscherOPTRecord::CreateFromDataNote(&g.GroupCache, &g.DwgCache, nullptr);
  EXPECT_FALSE(note->IsVisible());
  EXPECT_TRUE(note->GetBool(0x023F, 0x0002, false));  // fShadow
  // The note's fill is read as a solid system colour with index 80.
  const TShapeFillRef fill = note->GetFill(&book, true, false);
  const auto* solid = dynamic_cast<const ISolidFill*>(fill->GetFillStyle().get());
  ASSERT_NE(nullptr, solid);
  EXPECT_EQ(TDrawingColor::FromBiff8SystemIndex(80), solid->GetColor());

  const auto check = TEscherOPTRecord::CreateFromDataCheckBox(&g.GroupCache, &g.DwgCache, nullptr);
  EXPECT_FALSE(check->HasLine());
  EXPECT_FALSE(check->GetFilled(true));
  // The check box is not filled and draws no line, yet it still holds a fill colour (65) and a
  // line colour (64).
  EXPECT_EQ(TDrawingColor::FromBiff8SystemIndex(65), check->GetColor(0x0181, 0, 0, true, &book, 1));
  EXPECT_EQ(TDrawingColor::FromBiff8SystemIndex(64), check->GetColor(0x01C0, 0, 0, false, &book, 1));

  const auto group = TEscherOPTRecord::GroupCreateFromData(&g.GroupCache, &g.DwgCache, nullptr);
  // A new group writes 0x03BF even though it is visible.
  EXPECT_TRUE(group->HasProperty(0x03BF));
  EXPECT_TRUE(group->IsVisible());
}

TEST(EscherNewTables, NewPicturesShareTheirStoreEntryAndTakeTheirSettings) {
  TStoreGroup g;
  const TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  const int32_t pngType = static_cast<int32_t>(TXlsImgType::Png);
  auto plain = TEscherOPTRecord::CreateFromDataImg(png, pngType, TNewPictureSettings(), nullptr, &g.DwgCache,
                                                   &g.GroupCache, u"");
  // A default picture holds three properties, and its lock and resize flags read as set.
  EXPECT_EQ((std::vector<int32_t>{0x0104, 0x01BF, 0x03BF}), Ids(*plain));
  EXPECT_TRUE(plain->GetLockAspectRatio());
  EXPECT_TRUE(plain->GetPreferRelativeResize());
  // The picture points at the first store entry, and the drawing's table cache now holds one
  // entry.
  EXPECT_EQ(1, plain->GetBlipIndex());
  EXPECT_EQ(1, g.DwgCache.OPTCache->Count());

  TNewPictureSettings s;
  s.FileName = u"pic.png";
  s.LockAspectRatio = false;
  s.Grayscale = true;
  s.Contrast = 0x8000;
  s.TransparentColor = 0xFFFFFF;
  s.CropArea = TCropArea::Create(0, 0, 1000, 0);
  auto set = TEscherOPTRecord::CreateFromDataImg(png, pngType, s, nullptr, &g.DwgCache, &g.GroupCache, u"Photo");
  // The lock turned off is written as 0x007F with only its use bit, as SetLockAspectRatio(false)
  // does.
  EXPECT_EQ(0x00800000u, set->GetUInt(0x007F, 0));
  EXPECT_FALSE(set->GetLockAspectRatio());
  EXPECT_TRUE(set->GetGrayscale());
  EXPECT_FALSE(set->GetBiLevel());
  EXPECT_EQ(0x8000, set->GetContrast());
  EXPECT_EQ(0xFFFFFF, set->GetTransparentColor());
  EXPECT_EQ(TCropArea::Create(0, 0, 1000, 0), set->GetCropArea());
  EXPECT_EQ(u"pic.png", set->GetPictureFileName());
  // A name given to the factory is registered in the name cache.
  EXPECT_EQ(set.get(), g.DwgCache.OptByNameCache->FindUniqueByName(u"Photo"));
  // A table made in memory reports the same loaded size as its total size.
  EXPECT_EQ(set->LoadedDataSize, set->TotalDataSize);
  // Both pictures point at one store entry, counted twice.
  ASSERT_EQ(1, g.Store->GetBlipCount());
  // Both tables hold references to the one entry, so its count is 2.
  EXPECT_EQ(2u, g.Entry(0)->References());
  set.reset();
  plain.reset();
  // Releasing both tables takes the entry out of the store.
  EXPECT_EQ(0, g.Store->GetBlipCount());

  // Without a store a picture cannot be made.
  TEscherDwgGroupCache noStore;
  TEscherDwgCache cache;
  try {
    // The group cache has no store, so making a picture must throw; reaching FAIL means nothing
    // was thrown.
    TEscherOPTRecord::CreateFromDataImg(png, pngType, TNewPictureSettings(), nullptr, &cache, &noStore, u"");
    FAIL();
  } catch (const EDudoZovException& e) {
    EXPECT_NE(std::string::npos, plat::ToUtf8(e.Message()).find("BStore can't be null"));
  }
}

}  // namespace
}  // namespace dzv::escher_test
