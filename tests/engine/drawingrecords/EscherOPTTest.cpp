// Shape property tables: decoded once, written back byte for byte (sorted
// by id), their primitives and size bookkeeping, the tables of workbooks
// LibreOffice wrote against an independent Python reading, and the
// pictures they reference: counts, copies between workbooks, lookups.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/drawingrecords/EscherOPTTestSupport.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv::escher_test {
namespace {
namespace escher_opt_test {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;

// Tests shape property tables: decoding their entries and complex data, writing them back sorted
// by id, the instance and size counts after each change, defaults, fixed-point and Boolean flag
// access, and the errors for short tables, wrong kinds and duplicates. Drawings built with Atom
// and Container are loaded through TLoadedDrawing, which splits them into BIFF records. Tables
// from LibreOffice workbooks are read through TFixtureGroup and checked against the listing of
// opt_tables.py. Picture tests follow the store's reference counts as tables are added, decoded,
// copied and freed. XlsMessageOf returns the MessageId of the exception f throws, or -1 when
// nothing is thrown.
int32_t XlsMessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

// 32-bit words, little-endian.
TBytes Words(std::initializer_list<uint32_t> values) {
  TBytes b;
  // Each value adds four bytes, so n values give 4n bytes.
  for (uint32_t v : values) Put32(b, v);
  return b;
}

// A shape atom: shape id, flags and shape type.
TBytes SpAtom(uint32_t id, uint32_t flags, int32_t type = 0) { return Atom(kEscherSpId, type, Words({id, flags}), 2); }

// A sheet drawing (or a header picture drawing) loaded from its record
// stream cut into BIFF records of at most chunk bytes.
struct TLoadedDrawing {
  // Cuts the stream into records of id 0x00EC, each at most chunk bytes (8224 by default).
  // Drawing.Load starts from First and gets Reader as its loader. Members are built before the
  // body runs, so all three exist here.
  explicit TLoadedDrawing(const TBytes& stream, bool header = false, int32_t chunk = 8224)
      : First(SplitIntoRecords(0x00EC, stream, chunk)) {
    TEscherLoadContext context;
    context.Loader = &Reader;
    context.HeaderDrawing = header;
    Drawing.Load(context, *First);
  }
  TListReader Reader;
  std::unique_ptr<TxBaseRecord> First;
  TEscherDrawingStream Drawing{0x00EC, false};
};

TEST(EscherOPT, ATableEntryPastTheDataIsMessage20) {
  // The table declares three entries but holds only two, so decoding runs past the data.
  const TBytes data = OptTable({{0x0181, 1}, {0x0183, 2}});
  EXPECT_EQ(EscherMsg::ErrLoadingEscher, XlsMessageOf([&] { DecodeOpt(3, data); }));
}

TEST(EscherOPT, ArraysAreSizedByTheirHeaderAndOtherComplexDataByOp) {
  // Array header: 4 elements, 4 again, then 0xFFF0 as the element size. Sizes of 0x8000 and up
  // mean (0x10000 - 0xFFF0) / 4 = 4 bytes each, so the data is 6 + 4 * 4 = 22 bytes, even though
  // op says 8.
  TBytes array = {4, 0, 4, 0, 0xF0, 0xFF};
  const TBytes elements = Filler(16);
  array.insert(array.end(), elements.begin(), elements.end());
  const TBytes vertices = OptTable({{0x8145, 8}}, array);
  auto r = DecodeOpt(1, vertices);
  EXPECT_EQ(22u, r->GetComplexBytes(0x0145).size());
  // Written with op the length of the data.
  EXPECT_EQ(OptTable({{0x8145, 22}}, array), r->BuildData());

  // Under an id that holds no array the same bytes are 8 long, and the rest
  // of the record is not counted any more.
  auto other = DecodeOpt(1, OptTable({{0x8181, 8}}, array));
  EXPECT_EQ(8u, other->GetComplexBytes(0x0181).size());
  EXPECT_EQ(14, other->TotalDataSize);
  EXPECT_EQ(OptTable({{0x8181, 8}}, TBytes(array.begin(), array.begin() + 8)), other->BuildData());
}

TEST(EscherOPT, EmptyComplexDataAndEmptyBlipsAreWrittenBackAsTheyCame) {
  // 0x8380 with op 0 is complex but empty. 0x4104 and 0x4186 carry the blip bit 0x4000, the first
  // with value 0 and the second with 0x80000000.
  auto r = DecodeOpt(3, OptTable({{0x8380, 0}, {0x4104, 0}, {0x4186, 0x80000000u}}));
  ASSERT_TRUE(r->Options.at(0x0380).IsComplex());
  EXPECT_TRUE(r->Options.at(0x0380).Data.empty());
  // An empty complex property still counts its 6-byte entry.
  EXPECT_EQ(6, r->GetPropertySize(0x0380));
  EXPECT_TRUE(r->Options.at(0x0104).IsEmptyBlip());
  EXPECT_TRUE(r->Options.at(0x0186).IsEmptyBlip());
  // The 0x80000000 value sets PictureDefault, yet neither entry counts as a blip.
  EXPECT_TRUE(r->PictureDefault.value_or(false));
  EXPECT_FALSE(r->HasBlip());
  // Written back sorted, both blip entries carry value 0.
  EXPECT_EQ(OptTable({{0x4104, 0}, {0x4186, 0}, {0x8380, 0}}), r->BuildData());
}

TEST(EscherOPT, UnsortedTablesComeBackSorted) {
  const TBytes name = {'N', 0, 0, 0};
  // The entries arrive unsorted. The name 0xC380 keeps both its high bits when written back, and
  // its 4 bytes of data follow the entries.
  auto r = DecodeOpt(4, OptTable({{0x01BF, 0x100010}, {0xC380, 4}, {0x0181, 0xFF}, {0x0080, 7}}, name));
  EXPECT_EQ(OptTable({{0x0080, 7}, {0x0181, 0xFF}, {0x01BF, 0x100010}, {0xC380, 4}}, name), r->BuildData());
  // GetString takes the bare id 0x0380 and drops the terminator.
  EXPECT_EQ(u"N", r->GetString(0x0380));
}

TEST(EscherOPT, StringsTakeTheEncodingOfTheirProperty) {
  TEscherOPTRecord r(nullptr, nullptr, nullptr);
  // Text under 0x0380 is stored as UTF-16 with a 2-byte terminator, so 'A' becomes 41 00 00 00
  // with op 4.
  r.SetString(0x0380, u"A");
  EXPECT_EQ(OptTable({{0xC380, 4}}, {0x41, 0, 0, 0}), r.BuildData());
  EXPECT_EQ(u"A", r.GetString(0x0380));
  EXPECT_EQ(1, r.Instance());
  // TotalDataSize is the 6-byte entry plus 4 bytes of data, and LoadedDataSize matches it.
  EXPECT_EQ(10, r.TotalDataSize);
  EXPECT_EQ(r.TotalDataSize, r.LoadedDataSize);

  // 0x00C1 stores one byte per character plus a zero byte.
  r.SetString(0x00C1, u"A");
  EXPECT_EQ((TBytes{0x41, 0}), r.GetComplexBytes(0x00C1));
  // 0x030C stores UTF-8, so é takes C3 A9 before its terminator.
  r.SetString(0x030C, u"é");
  EXPECT_EQ((TBytes{0xC3, 0xA9, 0}), r.GetComplexBytes(0x030C));
  EXPECT_EQ(u"é", r.GetString(0x030C));
  // An empty string removes the property instead of storing a terminator.
  r.SetString(0x0380, u"");
  EXPECT_FALSE(r.HasProperty(0x0380));
  EXPECT_EQ(2, r.Instance());
  // What remains is 0x00C1 with 2 bytes and 0x030C with 3, each plus its 6-byte entry.
  EXPECT_EQ(6 + 2 + 6 + 3, r.TotalDataSize);
}

TEST(EscherOPT, AValueEqualToItsDefaultRemovesTheProperty) {
  auto r = DecodeOpt(2, OptTable({{0x0181, 0xFF}, {0x01CB, 12700}}));
  // The third argument is the default. 9525 equals it, so the property is removed and only the 6
  // bytes of 0x0181 remain.
  r->SetInt(0x01CB, 9525, 9525);
  EXPECT_FALSE(r->HasProperty(0x01CB));
  EXPECT_EQ(1, r->Instance());
  EXPECT_EQ(6, r->TotalDataSize);
  // Setting the default again on a property that is already gone changes nothing.
  r->SetInt(0x01CB, 9525, 9525);
  EXPECT_EQ(1, r->Instance());
  EXPECT_EQ(6, r->TotalDataSize);
  // A value other than the default puts the property back, in id order.
  r->SetInt(0x01CB, 19050, 9525);
  EXPECT_EQ(OptTable({{0x0181, 0xFF}, {0x01CB, 19050}}), r->BuildData());
}

TEST(EscherOPT, FixedPointAndBooleanGroups) {
  // In 16.16 fixed point, 1.5 is 0x0001.8000, and -1.25 is its two's complement 0xFFFE.C000.
  EXPECT_EQ(0x00018000u, ToFixed(1.5));
  EXPECT_EQ(0xFFFEC000u, ToFixed(-1.25));
  auto r = DecodeOpt(2, OptTable({{0x018B, 0xFFFEC000u}, {0x03BF, 0x00000002}}));
  EXPECT_EQ(-1.25, r->GetFixed(0x018B, 0));
  // A missing property gives the default, 7.5.
  EXPECT_EQ(7.5, r->GetFixed(0x018C, 7.5));
  // The flag without its use bit: the default answers.
  EXPECT_TRUE(r->GetBool(0x03BF, 0x0002, true));
  EXPECT_FALSE(r->GetBool(0x03BF, 0x0002, false));
  // With no default, the answer is false.
  EXPECT_FALSE(r->GetBool(0x03BF, 0x0002, std::nullopt));
  // Setting the use bit 0x00020000 (bit 17, which is bit 1 + 16) makes the already-set bit 1
  // count.
  r->SetBits(0x03BF, 0x00020000, true, false);
  EXPECT_TRUE(r->GetBool(0x03BF, 0x0002, false));
  // Afterwards bit 1 reads false while its use bit stays set, as GetBits shows.
  r->SetBits(0x03BF, ~0x0002u, false, true);
  EXPECT_FALSE(r->GetBool(0x03BF, 0x0002, true));
  EXPECT_TRUE(r->GetBits(0x03BF, 0x00020000));
  // GetBits on a missing property is false.
  EXPECT_FALSE(r->GetBits(0x0400, 0x1));
}

TEST(EscherOPT, ReadingAValueAsAnotherKindNamesBothKinds) {
  // 0x0104 holds a number rather than a blip, and 0x0380 holds complex data.
  auto r = DecodeOpt(2, OptTable({{0x0104, 5}, {0x8380, 2}}, {'x', 0}));
  try {
    r->GetBlip(0x0104);
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    const std::string m = plat::ToUtf8(e.Message());
    EXPECT_NE(std::string::npos, m.find("Value is of type Number and should be of type BSE")) << m;
  }
  // Reading complex data as a number also throws.
  EXPECT_THROW(r->GetInt(0x0380, 0), EDudoZovCoreException);
  try {
    // A missing id gives key-not-found rather than a type message.
    r->GetBlip(0x0186);
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_EQ(kKeyNotFound, plat::ToUtf8(e.Message()));
  }
}

TEST(EscherOPT, ARepeatedNumberKeepsTheLastAndTheTableCanBeSaved) {
  // 0x0181 appears twice, and the later value 3 wins.
  auto r = DecodeOpt(3, OptTable({{0x0181, 1}, {0x0183, 2}, {0x0181, 3}}));
  EXPECT_EQ(3u, r->GetUInt(0x0181, 0));
  EXPECT_EQ(2, r->Instance());
  // Two entries remain, 6 bytes each.
  EXPECT_EQ(12, r->TotalDataSize);
  EXPECT_EQ(OptTable({{0x0181, 3}, {0x0183, 2}}), r->BuildData());

  // A repeated complex property is still refused.
  try {
    // Two complex 0x8380 entries are refused with the duplicated-key message.
    DecodeOpt(2, OptTable({{0x8380, 2}, {0x8380, 2}}, {'a', 0, 'b', 0}));
    FAIL();
  } catch (const plat::Exception& e) {
    EXPECT_EQ(kDuplicatedKey, plat::ToUtf8(e.Message()));
  }
}

TEST(EscherOPT, ARepeatedNumberInADrawingLeavesTheRecordsAfterItInPlace) {
  // The OPT atom claims 3 entries, two of which are 0x0181.
  const TBytes opt = Atom(kEscherOPTId, 3, OptTable({{0x0181, 1}, {0x0181, 2}, {0x0080, 9}}), 3);
  // A shape atom with instance 1 (the shape type) and id bytes 01 04 00 00, which is little-endian
  // 0x401 = 1025.
  const TBytes sp = Atom(kEscherSpId, 1, {1, 4, 0, 0, 0, 0xA, 0, 0}, 2);
  const TBytes tail = Atom(0xF122, 0, {0, 0, 0, 0});
  const TBytes stream = Container(0xF002, 0, {Container(kEscherSpContainerId, 0, {sp, opt, tail})});
  // A chunk size of 20 spreads the stream over several BIFF records.
  TLoadedDrawing loaded(stream, false, 20);
  TEscherDrawingStream& drawing = loaded.Drawing;
  ASSERT_TRUE(drawing.Loaded());
  ASSERT_EQ(1, drawing.Root()->ContainedRecords.Count());
  auto* root = dynamic_cast<TEscherSpContainerRecord*>(drawing.Root()->ContainedRecords[0]);
  ASSERT_NE(nullptr, root);
  // The atom after the table is still the container's third record, so decoding consumed exactly
  // the table's bytes.
  ASSERT_EQ(3, root->ContainedRecords.Count());
  auto* table = dynamic_cast<TEscherOPTRecord*>(root->ContainedRecords[1]);
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(table, root->OPT);
  EXPECT_EQ(2u, table->GetUInt(0x0181, 0));
  EXPECT_EQ(0xF122, root->ContainedRecords[2]->Id);
  EXPECT_EQ(1025, table->GetShapeId());
  EXPECT_EQ(1, table->GetShapeType());
  // Loading indexes the table by its shape id, 1025.
  EXPECT_EQ(table, drawing.DwgCache().OptByNameCache->FindById(1025));
  EXPECT_EQ(nullptr, table->GetMsObj());
  EXPECT_EQ(nullptr, table->GetTXO());
  EXPECT_FALSE(table->IsControl());

  TCollectingStream out;
  // Saving writes the table with 2 sorted entries. The first four bytes of the output come before
  // the drawing stream and are skipped in the comparison.
  drawing.SaveToStream(out, nullptr);
  const TBytes expected = Container(
      0xF002, 0,
      {Container(kEscherSpContainerId, 0,
                 {sp, Atom(kEscherOPTId, 2, OptTable({{0x0080, 9}, {0x0181, 2}}), 3), tail})});
  ASSERT_GE(out.Bytes.size(), 4u);
  EXPECT_EQ(Hex(expected.data(), expected.size()), Hex(out.Bytes.data() + 4, out.Bytes.size() - 4));

  // Freed with its shape, the table leaves the index by shape id.
  drawing.Root()->ContainedRecords.Remove(root);
  EXPECT_EQ(nullptr, drawing.DwgCache().OptByNameCache->FindById(1025));
}

// ---------------------------------------------------------------------------
// The tables of LibreOffice's workbooks

struct TFixtureGroup {
  // Reads raw records from the start of the workbook stream and loads the first drawing group
  // record found. If none appears before the end, Group stays unloaded.
  explicit TFixtureGroup(const std::filesystem::path& file) : Xls(plat::ReadFileBytes(file)) {
    Xls.Loader->ReadHeader();
    while (!Xls.Loader->AtStreamEnd()) {
      std::unique_ptr<TxBaseRecord> r = Xls.Loader->ReadRawRecord();
      if (r == nullptr) break;
      // Records other than the drawing group are skipped.
      if (r->Id != kDrawingGroupRecordId) continue;
      First = std::move(r);
      TEscherLoadContext context;
      context.Loader = Xls.Loader.get();
      Group.Load(context, *First);
      return;
    }
  }
  biff8test::TOpenedXls Xls;
  std::unique_ptr<TxBaseRecord> First;
  TEscherDrawingStream Group{kDrawingGroupRecordId, true};
};

TEST(EscherOPTFixtures, EveryTableDecodesAndEncodesToTheSameBytes) {
  // Each workbook is read twice: by opt_tables.py, which prints every table, and by TFixtureGroup,
  // whose group cache holds the workbook's pictures.
  const std::pair<const char*, const char*> files[] = {
      {"drawingrecords", "drawings.xls"}, {"drawingrecords", "many_shapes.xls"}, {"drawingrecords", "controls.xls"},
      {"drawingrecords", "gradient.xls"}, {"biff8", "lo_features.xls"},         {"ole2", "embedded.xls"}};
  for (const auto& [folder, name] : files) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = DataPath(folder, name);
    std::string listing;
    ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "opt_tables.py")) + " " +
                                Quote(file),
                            listing));
    TFixtureGroup group(file);
    TEscherDwgCache whole;
    whole.Destroying = true;  // the file's counts stay as they are
    std::istringstream in(listing);
    std::string pre, data, sorted;
    int32_t tables = 0, blips = 0;
    // Each listing line holds the header word, the table's bytes and the expected sorted bytes,
    // with '-' for an empty table.
    while (in >> pre >> data >> sorted) {
      // The header word holds the entry count above its low four bits.
      const int32_t word = std::stoi(pre, nullptr, 16);
      const TBytes bytes = FromHex(data);
      auto r = DecodeOpt(word >> 4, bytes, group.Group.GroupCache(), &whole);
      EXPECT_EQ(word >> 4, r->Instance());
      // Re-encoding must give the sorted bytes exactly.
      EXPECT_EQ(sorted, r->BuildData().empty() ? "-" : Hex(r->BuildData().data(), r->BuildData().size()));
      blips += r->HasBlip() ? 1 : 0;
      ++tables;
    }
    EXPECT_GT(tables, 0);
    // many_shapes.xls has 2000 tables, each with a picture.
    if (std::string(name) == "many_shapes.xls") {
      EXPECT_EQ(2000, tables);
      EXPECT_EQ(2000, blips);
    }
  }
}

// ---------------------------------------------------------------------------
// Pictures

TEST(EscherOPTPictures, SharedPicturesAreCountedAndFreedWithTheirLastShape) {
  TStoreGroup g;
  const TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  TEscherOPTRecord* a = g.NewTable();
  TEscherOPTRecord* b = g.NewTable();
  // The same PNG bytes added twice give one store entry with two references.
  a->AddBlipProperty(0x0104, png);
  b->AddBlipProperty(0x0104, png);
  ASSERT_EQ(1, g.Store->GetBlipCount());
  EXPECT_EQ(2u, g.Entry(0)->References());
  // Blip indexes count from 1.
  EXPECT_EQ(1, a->GetBlipIndex());
  EXPECT_EQ(static_cast<int32_t>(TXlsImgType::Png), a->GetImageType());
  // The table stores only the index, 1, under 0x4104.
  EXPECT_EQ(OptTable({{0x4104, 1}}), a->BuildData());
  plat::TMemoryStream picture;
  // Writes the picture bytes from the store, which equal the bytes of the file that was read.
  a->SaveBlipToStream(picture);
  EXPECT_EQ(png, picture.Bytes());

  // Freeing one table drops the count to 1; freeing the last removes the entry.
  g.Tables.erase(g.Tables.begin());
  ASSERT_EQ(1, g.Store->GetBlipCount());
  EXPECT_EQ(1u, g.Entry(0)->References());
  g.Tables.clear();
  EXPECT_EQ(0, g.Store->GetBlipCount());
}

TEST(EscherOPTPictures, PicturesAreNumberedInTheOrderTheyJoinedAndNamesAreFound) {
  TStoreGroup g;
  const TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  TEscherOPTRecord* plain = g.NewTable();
  // A table without a picture never enters OPTCache.
  plain->SetIntNoDefault(0x0181, 1);
  TEscherOPTRecord* first = g.NewTable();
  TEscherOPTRecord* second = g.NewTable();
  second->AddBlipProperty(0x0104, png);
  // second joins before first, so it is image 1 and first is image 2.
  first->AddBlipProperty(0x0104, png);
  ASSERT_EQ(2, g.DwgCache.OPTCache->Count());
  EXPECT_EQ(1, second->GetImageIndex());
  EXPECT_EQ(2, first->GetImageIndex());
  // Tables[2] is second; once it is gone, first remains as the only cached table.
  g.Tables.erase(g.Tables.begin() + 2);
  EXPECT_EQ(1, g.DwgCache.OPTCache->Count());
  EXPECT_EQ(first, g.DwgCache.OPTCache->Item(0));

  // Decoded with the group's caches, the table is found by its 0x0380 name 'Bo'; freeing it
  // removes the name.
  auto named = DecodeOpt(1, OptTable({{0x8380, 6}}, {'B', 0, 'o', 0, 0, 0}), &g.GroupCache, &g.DwgCache);
  EXPECT_EQ(u"Bo", named->GetShapeName());
  EXPECT_EQ(named.get(), g.DwgCache.OptByNameCache->FindUniqueByName(u"Bo"));
  named.reset();
  EXPECT_EQ(nullptr, g.DwgCache.OptByNameCache->FindUniqueByName(u"Bo"));
}

TEST(EscherOPTPictures, FreeingAWholeDrawingChangesNoCount) {
  TStoreGroup g;
  const TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  g.NewTable()->AddBlipProperty(0x0104, png);
  g.NewTable()->AddBlipProperty(0x0104, png);
  // With Destroying set, freeing tables leaves the counts as they were, still 2.
  g.DwgCache.Destroying = true;
  g.Tables.clear();
  ASSERT_EQ(1, g.Store->GetBlipCount());
  EXPECT_EQ(2u, g.Entry(0)->References());
}

TEST(EscherOPTPictures, AFileCountingTooFewShapesKeepsItsPictureUntilTheLastGoes) {
  TStoreGroup g;
  const TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  // An entry as a damaged file gives it: one reference counted.
  g.NewTable()->AddBlipProperty(0x0104, png);
  // Destroying keeps the count at 1 while the table goes, leaving an entry that counts one
  // reference and has no holder.
  g.DwgCache.Destroying = true;
  g.Tables.clear();
  g.DwgCache.Destroying = false;
  ASSERT_EQ(1u, g.Entry(0)->References());

  // Three shapes of the file point at it.
  std::vector<std::unique_ptr<TEscherOPTRecord>> shapes;
  // Three decoded tables with 0x4104 = 1 point at that entry; the count becomes 3, one per holder,
  // rather than 4.
  for (int32_t i = 0; i < 3; ++i) shapes.push_back(DecodeOpt(1, OptTable({{0x4104, 1}}), &g.GroupCache, &g.DwgCache));
  EXPECT_EQ(3u, g.Entry(0)->References());
  shapes.erase(shapes.begin());
  shapes.erase(shapes.begin());
  // With two freed and one left, the entry stays.
  ASSERT_EQ(1, g.Store->GetBlipCount());
  EXPECT_EQ(1, shapes[0]->GetBlipIndex());
  shapes.clear();
  // The last holder removes the entry.
  EXPECT_EQ(0, g.Store->GetBlipCount());

  // A count that holds the file's shapes is kept as read: an entry counting
  // three, as read, and the three shapes that point at it.
  for (TEscherOPTRecord* t : {g.NewTable(), g.NewTable(), g.NewTable()}) t->AddBlipProperty(0x0104, png);
  g.DwgCache.Destroying = true;
  g.Tables.clear();
  g.DwgCache.Destroying = false;
  ASSERT_EQ(3u, g.Entry(0)->References());
  for (int32_t i = 0; i < 3; ++i) shapes.push_back(DecodeOpt(1, OptTable({{0x4104, 1}}), &g.GroupCache, &g.DwgCache));
  // The three decoded holders find the count already covers them and leave it at 3.
  EXPECT_EQ(3u, g.Entry(0)->References());
  shapes.clear();
  EXPECT_EQ(0, g.Store->GetBlipCount());
}

// Tables that took a picture, then a shape read from a file that points at
// it: the count covers all four holders, and the entry goes with the last
// of them, whatever the order they go in.
TEST(EscherOPTPictures, APictureHeldByAddedAndLoadedTablesGoesWithItsLastHolder) {
  const TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  // Each order frees the four holders differently; the entry must survive until the fourth goes.
  for (const std::vector<int32_t>& order : std::vector<std::vector<int32_t>>{{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}}) {
    TStoreGroup g;
    std::vector<std::unique_ptr<TEscherOPTRecord>> holders;
    for (int32_t i = 0; i < 3; ++i) {
      holders.push_back(std::make_unique<TEscherOPTRecord>(&g.GroupCache, &g.DwgCache, nullptr));
      holders.back()->AddBlipProperty(0x0104, png);
    }
    ASSERT_EQ(3u, g.Entry(0)->References());
    // Three added tables plus one decoded table: the count is 4, and Holders agrees.
    holders.push_back(DecodeOpt(1, OptTable({{0x4104, 1}}), &g.GroupCache, &g.DwgCache));
    EXPECT_EQ(4u, g.Entry(0)->References());
    EXPECT_EQ(4u, g.Entry(0)->Holders());
    for (size_t k = 0; k < order.size(); ++k) {
      holders[order[k]].reset();
      // The store keeps one entry until the last holder in the order is freed.
      EXPECT_EQ(k + 1 < order.size() ? 1 : 0, g.Store->GetBlipCount());
    }
  }
  // A drawing freed whole leaves the count as it was, and its tables no
  // longer hold the entry.
  TStoreGroup g;
  g.NewTable()->AddBlipProperty(0x0104, png);
  g.DwgCache.Destroying = true;
  g.Tables.clear();
  g.DwgCache.Destroying = false;
  // References stays at 1, but Holders drops to 0.
  EXPECT_EQ(1u, g.Entry(0)->References());
  EXPECT_EQ(0u, g.Entry(0)->Holders());
}

TEST(EscherOPTPictures, APictureAndAPictureFillAreMessage25) {
  TStoreGroup g;
  TEscherOPTRecord* r = g.NewTable();
  // Without a picture, the index is -1 and the image type is 8.
  EXPECT_EQ(-1, r->GetBlipIndex());
  EXPECT_EQ(8, r->GetImageType());
  // ReplaceBlip with no picture to replace raises ErrProcessingEscher.
  EXPECT_EQ(EscherMsg::ErrProcessingEscher, XlsMessageOf([&] { r->ReplaceBlip(nullptr); }));
  r->AddBlipProperty(0x0104, plat::ReadFileBytes(DataPath("drawingrecords", "picture.png")));
  // A picture under 0x0104 plus a picture fill under 0x0186 with fill type 3 puts two entries in
  // the store, and each picture lookup below refuses to choose between them.
  r->AddBlipProperty(0x0186, plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg")));
  r->SetIntNoDefault(0x0180, 3);
  EXPECT_EQ(2, g.Store->GetBlipCount());
  EXPECT_EQ(EscherMsg::ErrProcessingEscher, XlsMessageOf([&] { r->GetBlipIndex(); }));
  EXPECT_EQ(EscherMsg::ErrProcessingEscher, XlsMessageOf([&] { r->GetFill(nullptr, true, true); }));
  EXPECT_EQ(EscherMsg::ErrProcessingEscher, XlsMessageOf([&] { r->GetImageType(); }));
}

TEST(EscherOPTPictures, ReplacingAPictureMovesTheReference) {
  TStoreGroup g;
  TEscherOPTRecord* r = g.NewTable();
  r->AddBlipProperty(0x0104, plat::ReadFileBytes(DataPath("drawingrecords", "picture.png")));
  // The JPEG takes the PNG's place, and the PNG, held by no other table, leaves the store.
  r->ReplaceBlipFromData(plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg")), 2);
  ASSERT_EQ(1, g.Store->GetBlipCount());  // the PNG had no other user
  EXPECT_EQ(1u, g.Entry(0)->References());
  EXPECT_EQ(static_cast<int32_t>(TXlsImgType::Jpeg), r->GetImageType());
  TEscherOPTRecord none(nullptr, nullptr, nullptr);
  EXPECT_THROW(none.AddBlipProperty(0x0104, {1, 2}), EDudoZovException);  // no store
}

TEST(EscherOPTPictures, CopiesWithinAWorkbookShareTheEntry) {
  TStoreGroup g;
  TEscherOPTRecord* r = g.NewTable();
  r->AddBlipProperty(0x0104, plat::ReadFileBytes(DataPath("drawingrecords", "picture.png")));
  r->SetIntNoDefault(0x0181, 0x0800000A);
  // Copying within the same caches adds a reference to the shared entry instead of creating a new
  // one.
  std::unique_ptr<TEscherRecord> copy = r->CopyTo(0, 0, nullptr, &g.GroupCache, &g.DwgCache);
  auto* c = static_cast<TEscherOPTRecord*>(copy.get());
  EXPECT_EQ(2u, g.Entry(0)->References());
  // The copy's bytes match, including the palette colour 0x0800000A.
  EXPECT_EQ(r->BuildData(), c->BuildData());
  EXPECT_EQ(0x0800000Au, c->GetUInt(0x0181, 0));
  // Freeing the copy takes its reference back.
  copy.reset();
  EXPECT_EQ(1u, g.Entry(0)->References());
}

TEST(EscherOPTPictures, CopiesToAnotherWorkbookReuseItsPictureAndKeepTheirColours) {
  TPaletteWorkbook sourceBook, sameBook, otherBook;
  // sourceBook and sameBook hold the same colour at entry 3, while otherBook holds a different
  // one.
  otherBook.SetEntry(3, TUIColor::FromRgb(1, 2, 3));
  sourceBook.SetEntry(3, TUIColor::FromRgb(0x12, 0x34, 0x56));
  sameBook.SetEntry(3, TUIColor::FromRgb(0x12, 0x34, 0x56));
  const TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  TStoreGroup source(&sourceBook), same(&sameBook), other(&otherBook);
  TEscherOPTRecord* r = source.NewTable();
  r->AddBlipProperty(0x0104, png);
  r->SetIntNoDefault(0x0181, 0x0800000A);
  r->SetIntNoDefault(0x0183, 0x0800000A);
  r->SetIntNoDefault(0x0080, 0x0800000A);  // not a colour
  // sameBook already holds the same PNG once.
  same.NewTable()->AddBlipProperty(0x0104, png);
  ASSERT_EQ(1u, same.Entry(0)->References());

  // Copying into the book that has the same PNG reuses its entry: still one picture, now with two
  // references, and the source's count is unchanged.
  std::unique_ptr<TEscherRecord> toSame = r->CopyTo(0, 0, nullptr, &same.GroupCache, &same.DwgCache);
  EXPECT_EQ(1, same.Store->GetBlipCount());
  EXPECT_EQ(2u, same.Entry(0)->References());
  EXPECT_EQ(1u, source.Entry(0)->References());
  auto* s = static_cast<TEscherOPTRecord*>(toSame.get());
  // With the same palette, the colour value is copied as is.
  EXPECT_EQ(0x0800000Au, s->GetUInt(0x0181, 0));
  EXPECT_EQ(1, s->GetBlipIndex());

  // Into otherBook, colours 0x0181 and 0x0183 are written as explicit RGB 0x01563412 (R=0x12,
  // G=0x34, B=0x56), while 0x0080, which is not a colour, keeps its value.
  std::unique_ptr<TEscherRecord> toOther = r->CopyTo(0, 0, nullptr, &other.GroupCache, &other.DwgCache);
  auto* o = static_cast<TEscherOPTRecord*>(toOther.get());
  ASSERT_EQ(1, other.Store->GetBlipCount());
  EXPECT_EQ(1u, other.Entry(0)->References());
  EXPECT_EQ(0x01563412u, o->GetUInt(0x0181, 0));
  EXPECT_EQ(0x01563412u, o->GetUInt(0x0183, 0));
  EXPECT_EQ(0x0800000Au, o->GetUInt(0x0080, 0));
  // The copied colour is the one the source showed.
  EXPECT_EQ(ArgbOf(r->GetColor(0x0181, 0, 0, true, &sourceBook, 1), &sourceBook),
            ArgbOf(o->GetColor(0x0181, 0, 0, true, &otherBook, 1), &otherBook));
  // Freeing both copies returns same's count to 1 and empties other's store.
  toSame.reset();
  toOther.reset();
  EXPECT_EQ(1u, same.Entry(0)->References());
  EXPECT_EQ(0, other.Store->GetBlipCount());
}

TEST(EscherOPTShape, GroupMembersTakeTheirChildAnchorsFromTheGroupsRectangle) {
  auto sp = [](uint32_t id, uint32_t flags) { return SpAtom(id, flags); };
  auto box = [](int32_t id, uint32_t l, uint32_t t, uint32_t r, uint32_t bt) {
    return Atom(id, 0, Words({l, t, r, bt}), id == kEscherChildAnchorId ? 0 : 1);
  };
  const TBytes opt = Atom(kEscherOPTId, 1, OptTable({{0x0181, 0xFF}}), 3);
  // The inner group's first shape carries the rectangle (0, 0, 1000, 500), and its member 1026
  // carries a child anchor (250, 100, 750, 400).
  const TBytes stream = Container(
      0xF002, 0,
      {Container(kEscherSpgrContainerId, 0,
                 {Container(kEscherSpContainerId, 0, {box(kEscherSpgrId, 0, 0, 0, 0), sp(1024, 5)}),
                  Container(kEscherSpgrContainerId, 0,
                            {Container(kEscherSpContainerId, 0,
                                       {box(kEscherSpgrId, 0, 0, 1000, 500), sp(1025, 0x201), opt}),
                             Container(kEscherSpContainerId, 0,
                                       {sp(1026, 0x2), opt, box(kEscherChildAnchorId, 250, 100, 750, 400)})})})});
  TLoadedDrawing loaded(stream);
  TEscherDrawingStream& drawing = loaded.Drawing;
  ASSERT_TRUE(drawing.Loaded());
  TEscherOPTRecord* group = drawing.DwgCache().OptByNameCache->FindById(1025);
  TEscherOPTRecord* member = drawing.DwgCache().OptByNameCache->FindById(1026);
  ASSERT_NE(nullptr, group);
  ASSERT_NE(nullptr, member);
  std::vector<int64_t> coords;
  TClientAnchor anchor;
  TChildAnchor child;
  group->GetAnchors(coords, anchor, child);
  // The group shape reports its rectangle as coords and has no child anchor.
  EXPECT_EQ((std::vector<int64_t>{0, 0, 1000, 500}), coords);
  EXPECT_TRUE(child.IsNull());
  member->GetAnchors(coords, anchor, child);
  ASSERT_TRUE(child.IsNotNull());
  // The member's anchor is relative to the rectangle: 250 / 1000 = 0.25 and 400 / 500 = 0.8.
  EXPECT_DOUBLE_EQ(0.25, child.Dx1);
  EXPECT_DOUBLE_EQ(0.8, child.Dy2);
  EXPECT_EQ(nullptr, member->GetConnectorRule());
}

TEST(EscherOPTShape, LookupsWithoutAShapeAndChildAnchors) {
  TEscherOPTRecord r(nullptr, nullptr, nullptr);
  // A table with no shape reports type 4095 and id -1.
  EXPECT_EQ(4095, r.GetShapeType());
  EXPECT_EQ(-1, r.GetShapeId());
  EXPECT_FALSE(r.IsConnector());

  TEscherChildAnchorRecord child(TEscherRecordHeader::Make(0, 0, kEscherChildAnchorId, 16), nullptr, nullptr,
                                 nullptr);
  child.Left = 250;
  child.Top = 100;
  child.Right = 750;
  child.Bottom = 400;
  TChildAnchor anchor;
  // Each side is divided by the group's width or height: Dy1 = 100 / 500 = 0.2 and Dx2 = 750 /
  // 1000 = 0.75.
  TEscherOPTRecord::ChildAnchorFromGroup({0, 0, 1000, 500}, child, anchor);
  ASSERT_TRUE(anchor.IsNotNull());
  EXPECT_DOUBLE_EQ(0.25, anchor.Dx1);
  EXPECT_DOUBLE_EQ(0.2, anchor.Dy1);
  EXPECT_DOUBLE_EQ(0.75, anchor.Dx2);
  EXPECT_DOUBLE_EQ(0.8, anchor.Dy2);
  TChildAnchor untouched;
  // A group of zero width leaves the anchor null.
  TEscherOPTRecord::ChildAnchorFromGroup({0, 0, 0, 500}, child, untouched);
  EXPECT_TRUE(untouched.IsNull());
  // A rectangle of three values is a range error.
  EXPECT_THROW(TEscherOPTRecord::ChildAnchorFromGroup({0, 0, 1000}, child, untouched), plat::ERangeError);
}

TEST(EscherOPTShape, AHeaderPictureKeepsItsSizeInItsAnchor) {
  // Shapes of type 75 inside a header drawing.
  auto sp = [](uint32_t id, uint32_t flags) { return SpAtom(id, flags, 75); };
  // Atom 0xF010 with two words carries the picture's width and height.
  auto size = [](uint32_t w, uint32_t h) { return Atom(0xF010, 0, Words({w, h})); };
  const TBytes opt = Atom(kEscherOPTId, 1, OptTable({{0x0181, 0xFF}}), 3);
  const TBytes spgr = Atom(kEscherSpgrId, 0, TBytes(16, 0), 1);
  auto stream = [&](uint32_t w, uint32_t h) {
    return Container(0xF002, 0,
                     {Container(kEscherSpgrContainerId, 0,
                                {Container(kEscherSpContainerId, 0, {spgr, sp(1024, 5), opt}),
                                 Container(kEscherSpContainerId, 0, {sp(1025, 0xA00), opt, size(w, h)})})});
  };
  // true loads the stream as a header picture drawing.
  TLoadedDrawing loaded(stream(70000, 567), true);
  TEscherDrawingStream& drawing = loaded.Drawing;
  ASSERT_TRUE(drawing.Loaded());
  TEscherOPTRecord* own = drawing.DwgCache().OptByNameCache->FindById(1024);
  TEscherOPTRecord* picture = drawing.DwgCache().OptByNameCache->FindById(1025);
  ASSERT_NE(nullptr, own);
  ASSERT_NE(nullptr, picture);

  THeaderOrFooterAnchor anchor = THeaderOrFooterAnchor::Create(1, 1);
  // The group's own shape has no size atom, so the anchor comes back empty and setting one is
  // ignored.
  own->GetHeaderAnchor(anchor);
  EXPECT_TRUE(anchor.IsEmpty());
  own->SetHeaderAnchor(THeaderOrFooterAnchor::Create(5, 5));  // no anchor to set
  picture->GetHeaderAnchor(anchor);
  EXPECT_EQ(70000, anchor.Width);
  EXPECT_EQ(567, anchor.Height);

  // The new size is written into the atom, so the saved stream equals one built with 2000 by 1000.
  picture->SetHeaderAnchor(THeaderOrFooterAnchor::Create(2000, 1000));
  picture->GetHeaderAnchor(anchor);
  EXPECT_EQ(2000, anchor.Width);
  TCollectingStream out;
  drawing.SaveToStream(out, nullptr);
  const TBytes expected = stream(2000, 1000);
  ASSERT_GE(out.Bytes.size(), 4u);
  EXPECT_EQ(Hex(expected.data(), expected.size()), Hex(out.Bytes.data() + 4, out.Bytes.size() - 4));

  // A sheet drawing's client anchor is no header anchor.
  drawing_test::TMemoryDrawing sheet;
  TEscherSpContainerRecord* shape = sheet.AddShape(drawing_test::Anchor(2, 1, 0, 1, 0, 3, 0, 3, 0));
  // A table added to the shape of a sheet drawing that has a client anchor.
  auto* table = static_cast<TEscherOPTRecord*>(
      shape->ContainedRecords.Add(std::make_unique<TEscherOPTRecord>(&sheet.GroupCache, &sheet.Cache, shape)));
  table->GetHeaderAnchor(anchor);
  EXPECT_TRUE(anchor.IsEmpty());
}

TEST(EscherOPTShape, LinkedPicturesGiveTheirRangeAndControlsTheirParts) {
  drawing_test::TMemoryDrawing sheet;
  obj_test::TFakeWorkbook book;
  auto tableOf = [&](std::unique_ptr<TMsObj> obj) {
    TEscherSpContainerRecord* shape = sheet.AddShape(drawing_test::Anchor(2, 1, 0, 1, 0, 3, 0, 3, 0), std::move(obj));
    return static_cast<TEscherOPTRecord*>(
        shape->ContainedRecords.Add(std::make_unique<TEscherOPTRecord>(&sheet.GroupCache, &sheet.Cache, shape)));
  };
  int32_t counter = 0;
  std::vector<TTokenPtr> tokens;
  // The area token of the object formula; its range becomes the linked picture's range, written
  // $B$2:$D$5 below.
  tokens.push_back(MakeToken<TAreaToken>(0x25, 1, 1, 4, 3, true, true, true, true));
  TEscherOPTRecord* linked = tableOf(TMsObj::CreateLinkedPicture(
      counter, nullptr, std::make_unique<TObjFormula>(std::make_unique<TParsedTokenList>(std::move(tokens)))));
  auto parts = std::make_unique<TPartsAndRelationships>();
  TEscherOPTRecord* control =
      tableOf(TMsObj::CreateActiveX(counter, nullptr, u"Forms.CheckBox.1", parts.get(), nullptr, nullptr));
  TEscherOPTRecord* plain = tableOf(nullptr);
  TEscherOPTRecord loose(nullptr, nullptr, nullptr);

  EXPECT_EQ("$B$2:$D$5", obj_test::RangeText(linked->GetLinkedPictureRange(&book)));
  EXPECT_EQ(nullptr, linked->GetObjectParts());
  EXPECT_FALSE(linked->IsControl());

  // A control keeps its parts; its picture formula names no cells.
  ASSERT_NE(nullptr, control->GetObjectParts());
  // The control's parts are the relationships of its MsObj.
  EXPECT_EQ(control->GetMsObj()->GetRelationships(), control->GetObjectParts());
  EXPECT_TRUE(control->IsActiveX());
  EXPECT_TRUE(control->GetLinkedPictureRange(&book).IsEmpty());

  // A shape without an object and a table without a shape both give neither parts nor a range.
  for (TEscherOPTRecord* r : {plain, &loose}) {
    EXPECT_EQ(nullptr, r->GetObjectParts());
    EXPECT_TRUE(r->GetLinkedPictureRange(&book).IsEmpty());
  }
}

// The option list of every shape of LibreOffice's workbooks: its name,
// rotation and Boolean flags as the tables' own bytes (read by the Python
// walker) give them.
TEST(EscherOPTFixtures, OptionListsGiveNamesRotationAndFlagsAsStored) {
  // Ids whose complex data begins with a 6-byte array header; other complex data is op bytes long.
  const uint16_t arrays[] = {0x0145, 0x0146, 0x0151, 0x0152, 0x0155, 0x0157, 0x0197, 0x01CF,
                             0x0383, 0x03A0, 0x0504, 0x0508, 0x054F, 0x058F, 0x05CF, 0x060F};
  // The counters show that names and flag groups were checked; rotations are only recorded.
  int32_t names = 0, rotations = 0, holders = 0;
  for (const char* name : {"drawings.xls", "shapes.xls", "controls.xls", "gradient.xls"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = DataPath("drawingrecords", name);
    std::string listing;
    ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "opt_tables.py")) + " " +
                                Quote(file),
                            listing));
    TFixtureGroup group(file);
    std::istringstream in(listing);
    std::string pre, data, sorted;
    while (in >> pre >> data >> sorted) {
      const int32_t count = std::stoi(pre, nullptr, 16) >> 4;
      const TBytes bytes = FromHex(data);
      // Each table goes with a drawing cache of its own: the cache keeps
      // the picture tables it has seen, and a gone drawing's tables do not
      // leave it.
      TEscherDwgCache whole;
      whole.Destroying = true;
      const TShapeOptionListRef list =
          DecodeOpt(count, bytes, group.Group.GroupCache(), &whole)->GetShapeOptions();
      // The stored entries, complex data sized as the file format says.
      size_t complexAt = static_cast<size_t>(count) * 6;
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes.data() + i * 6;
        // Each 6-byte entry is a 16-bit id, whose low 14 bits name the property and whose bit 15
        // marks complex data, followed by a 32-bit little-endian op.
        const int32_t id = (e[0] | (e[1] << 8)) & 0x3FFF;
        const bool complex = (e[1] & 0x80) != 0;
        const uint32_t op = e[2] | (e[3] << 8) | (e[4] << 16) | (static_cast<uint32_t>(e[5]) << 24);
        size_t size = complex ? op : 0;
        if (complex && op != 0 && std::find(std::begin(arrays), std::end(arrays), id) != std::end(arrays)) {
          const uint8_t* h = bytes.data() + complexAt;
          const int32_t elements = h[0] | (h[1] << 8), cb = h[4] | (h[5] << 8);
          // The array size comes from its header: elements times element size, where sizes of
          // 0x8000 and up give (0x10000 - cb) / 4 bytes. For example, 4 elements with cb 0xFFF0
          // take 4 * 4 + 6 = 22 bytes.
          size = static_cast<size_t>(elements * (cb < 0x8000 ? cb : (0x10000 - cb) / 4) + 6);
        }
        if (id == 0x0380 && complex) {
          std::u16string text;
          // Reads UTF-16 pairs and drops trailing zero characters before comparing with the option
          // list.
          for (size_t k = complexAt; k + 1 < complexAt + size; k += 2)
            text.push_back(static_cast<char16_t>(bytes[k] | (bytes[k + 1] << 8)));
          while (!text.empty() && text.back() == 0) text.pop_back();
          EXPECT_EQ(text, list->GetString(0x0380, u"?"));
          ++names;
        } else if (id == 0x0004) {
          // Rotation is signed 16.16, so 0xFFFF0000 is -65536 / 65536 = -1.
          EXPECT_EQ(static_cast<int32_t>(op) / 65536.0, list->GetFixed(4, -1));
          ++rotations;
        } else if (ShapeOptionTypeOf(id) == TShapeOptionType::Boolean &&
                   ShapeOptionTypeOf(id + 1) != TShapeOptionType::Boolean) {
          // The last id of a run of Boolean properties holds the whole run: bit k is the value for
          // id - k, and bit k + 16 is its use bit.
          for (int32_t bit = 0; ShapeOptionTypeOf(id - bit) == TShapeOptionType::Boolean; ++bit) {
            const bool used = (op & (1u << (bit + 16))) != 0, set = (op & (1u << bit)) != 0;
            // Unused flags give the default, so asking once with true and once with false tells a
            // used flag from an unused one.
            EXPECT_EQ(used ? set : true, list->GetBool(id - bit, true)) << id - bit;
            EXPECT_EQ(used && set, list->GetBool(id - bit, false)) << id - bit;
          }
          ++holders;
        }
        // Simple entries add 0, so complexAt moves only past complex data.
        complexAt += size;
      }
    }
  }
  EXPECT_GT(names, 10);
  EXPECT_GT(holders, 10);
  // The rotation count is recorded in the test output, not asserted.
  RecordProperty("rotations", rotations);
}

}  // namespace escher_opt_test
}  // namespace
}  // namespace dzv::escher_test
