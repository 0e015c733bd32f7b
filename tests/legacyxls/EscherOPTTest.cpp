// Shape property tables: the tables the engine builds (pictures, comments,
// drop-downs, the drawing group's defaults), counted picture references as
// shapes come, go and are copied, positions rewritten on save, shape names,
// refused tables, and the pictures of real workbooks against
// picture_counts.py's own reading.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "EscherTestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/EscherOPT.h"
#include "legacyxls/DrawingRecordStream.h"
#include "legacyxls/XlsBaseRecords.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

// Tests the shape property tables that carry pictures, names and default settings, and how they
// count references into the drawing group's picture store. Book builds a drawing group whose root
// holds an empty store, plus one sheet drawing that points at that group. AddPicture and Remove
// change the sheet's patriarch. Each test then reads the store's entry count and each entry's
// references, along with the sheet cache's Blip list of tables. Before the group tree is saved,
// FinishGroup must mark it loaded, and the group is saved before the sheet so that store positions
// exist when the sheet's tables write them.
kit::fs::path OptDrawings(const std::string& name) {
  return kit::fs::path(DVX_TEST_DATA_DIR) / "drawingrecords" / name;
}

// Makes deterministic fake picture bytes: byte i is seed*17 + i*7, truncated to 8 bits, so seed 1
// gives 17, 24, 31 and so on. Different sizes or seeds give contents the store keeps apart, and
// equal arguments give equal bytes that it shares.
plat::TBytes Picture(size_t n, uint8_t seed) {
  plat::TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed * 17 + i * 7);
  return b;
}

// A drawing group tree with an empty picture store, and a sheet drawing on it.
struct Book {
  // Members are initialised in declaration order, so Group exists before GroupTree and Dwg receive
  // its address. The root is a drawing group container whose only child is the picture store, and
  // Store() later reads that store back through Group.BStore.
  Book() : GroupTree(&Group, false), Dwg(&Group) {
    auto root = std::make_unique<TEscherContainerRecord>(TEscherRecordHeader{0x000F, escher::DggContainer, 0},
                                                         &Group, &GroupTree.Cache(), nullptr);
    root->FContainedRecords.Add(std::make_unique<TEscherBStoreRecord>(
        TEscherRecordHeader{0x002F, escher::BStoreContainer, 0}, &Group, &GroupTree.Cache(), root.get()));
    GroupTree.SetRoot(std::move(root));
  }
  TEscherDwgGroupCache Group;
  TEscherTree GroupTree;
  kit::BuiltDrawing Dwg;
  kit::FixedSheet Sheet;

  // Each call takes a fresh shape id and anchors the shape over rows row to row+2 and up to column
  // 2. Inserting at index 1 puts the property table right after the shape container's first child.
  // The table is built from the picture, which registers it with the group's store.
  TEscherSpContainerRecord* AddPicture(const plat::TBytes& pict, uint16_t row, const char16_t* name = u"Picture") {
    TClientAnchor a;
    a.Row1 = row;
    a.Row2 = static_cast<uint16_t>(row + 2);
    a.Col2 = 2;
    TEscherSpContainerRecord* s = Dwg.AddShape(Dwg.Ids.IncMaxShapeId(), a, &Sheet);
    s->FContainedRecords.Insert(1, TEscherOPTRecord::CreateFromDataImg(pict, TXlsImgTypes::xli_Png, name, &Group,
                                                                       &Dwg.Tree.Cache(), s));
    Dwg.Finish();
    return s;
  }
  // Deleting the shape from the patriarch is what releases its table's store reference, as the
  // counts in the tests below show.
  void Remove(TEscherSpContainerRecord* s) {
    auto& list = Dwg.Patriarch()->FContainedRecords;
    list.Delete(list.IndexOf(s));
    Dwg.Finish();
  }
  TEscherOPTRecord* Opt(TEscherSpContainerRecord* s) { return static_cast<TEscherOPTRecord*>(s->Opt); }
  TEscherBStoreRecord* Store() { return Group.BStore; }
  // Saving refuses any record that is not fully loaded, so the hand-built store and root are
  // marked loaded before the group tree is written.
  void FinishGroup() {
    static_cast<TEscherContainerRecord*>(Store())->MarkLoaded();
    GroupTree.Root()->MarkLoaded();
  }
};

// The 42 bytes are four 6-byte entries (the 4 in Pre 0x0043) plus the name: 8 UTF-16 characters
// are 16 bytes, and the terminator adds 2. The second entry's value 0x12 is 18, the name's length
// with its terminator. The first entry's value 1 is the store position of the picture.
TEST(EscherOPT, PictureTableLayout) {
  Book b;
  TEscherSpContainerRecord* s = b.AddPicture(Picture(300, 1), 4, u"Picture1");
  TEscherOPTRecord* opt = b.Opt(s);
  ASSERT_NE(opt, nullptr);
  EXPECT_EQ(opt->Pre, 0x0043);
  EXPECT_EQ(opt->Id, 0xF00B);
  ASSERT_EQ(opt->TotalDataSize, 42);
  EXPECT_EQ(kit::Hex(opt->Data.data(), 24), "044101000000" "05c112000000" "bf0100000100" "bf0300000800");
  plat::TBytes tail(opt->Data.begin() + 24, opt->Data.end());
  plat::TBytes expected;
  for (char16_t c : std::u16string(u"Picture1")) expected.insert(expected.end(), {static_cast<uint8_t>(c), 0});
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(opt->BlipCount(), 1);
  EXPECT_EQ(opt->Row(), 4);
  EXPECT_EQ(b.Dwg.Tree.Cache().Blip->Count(), 1);
}

// In each case the count in Pre matches the body: 0x0033 gives 3 entries (18 bytes), 0x0093 gives
// 9 entries (54 bytes), and 0x0043 gives 4 entries (24 bytes). None of these default tables points
// at a picture.
TEST(EscherOPT, DefaultTables) {
  struct Case {
    const char* name;
    std::unique_ptr<TEscherOPTRecord> (*make)(TEscherDwgGroupCache*, TEscherDwgCache*, TEscherContainerRecord*);
    uint16_t pre;
    std::string hex;
  } cases[] = {
      {"group", &TEscherOPTRecord::GroupCreateFromData, 0x0033, "bf0008000800" "810109000008" "c00140000008"},
      {"note", &TEscherOPTRecord::CreateFromDataNote, 0x0093,
       "800000000000" "bf0008000800" "580100000000" "810150000008" "830150000008" "bf0110001100" "010200000000"
       "3f0203000300" "bf0302000a00"},
      {"autofilter", &TEscherOPTRecord::CreateFromDataAutoFilter, 0x0043,
       "7f0004010401" "bf0008000800" "ff0100000800" "bf0300000200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book b;
    auto opt = c.make(&b.Group, &b.Dwg.Tree.Cache(), nullptr);
    EXPECT_EQ(opt->Pre, c.pre);
    EXPECT_TRUE(opt->Loaded());
    EXPECT_EQ(kit::Hex(opt->Data.data(), opt->Data.size()), c.hex);
    EXPECT_EQ(opt->BlipCount(), 0);
  }
}

// The second shape with the same bytes reuses entry 1 and raises its count to 2. When the last
// reference goes, the store drops the entry.
TEST(EscherOPT, SamePictureIsStoredOnceAndCounted) {
  Book b;
  const plat::TBytes png = Picture(500, 2);
  TEscherSpContainerRecord* s1 = b.AddPicture(png, 1);
  TEscherSpContainerRecord* s2 = b.AddPicture(png, 6);
  ASSERT_EQ(b.Store()->EntryCount(), 1);
  EXPECT_EQ(b.Store()->Entry(1)->References(), 2u);
  EXPECT_EQ(b.Opt(s1)->Blip(0), b.Opt(s2)->Blip(0));
  b.Remove(s1);
  ASSERT_EQ(b.Store()->EntryCount(), 1);
  EXPECT_EQ(b.Store()->Entry(1)->References(), 1u);
  EXPECT_EQ(b.Dwg.Tree.Cache().Blip->Count(), 1);
  b.Remove(s2);
  EXPECT_EQ(b.Store()->EntryCount(), 0);
  EXPECT_EQ(b.Dwg.Tree.Cache().Blip->Count(), 0);
}

// CopyDwg returns the copied table inside a new shape container. The copy adds a store reference
// and a Blip cache entry but does not carry the shape name. Removing the copy gives the reference
// back.
TEST(EscherOPT, CopiedShapeCountsAReference) {
  Book b;
  TEscherSpContainerRecord* s = b.AddPicture(Picture(200, 3), 2);
  TEscherRecord* copy = b.Opt(s)->CopyDwg(10, 0, &b.Sheet);
  b.Dwg.Finish();
  // The copy of the table, in a copy of its shape.
  ASSERT_NE(dynamic_cast<TEscherOPTRecord*>(copy), nullptr);
  auto* sp = dynamic_cast<TEscherSpContainerRecord*>(copy->FParent);
  ASSERT_NE(sp, nullptr);
  EXPECT_NE(sp, s);
  ASSERT_NE(sp->Opt, nullptr);
  EXPECT_NE(sp->Opt, s->Opt);
  EXPECT_EQ(b.Store()->Entry(1)->References(), 2u);
  EXPECT_EQ(b.Dwg.Tree.Cache().Blip->Count(), 2);
  EXPECT_EQ(b.Opt(sp)->ShapeName(), u"");
  b.Remove(sp);
  EXPECT_EQ(b.Store()->Entry(1)->References(), 1u);
}

// After the two smaller pictures are removed, the big picture's entry moves from position 3 to
// position 1. Saving the group tree assigns the new position, and saving the sheet then rewrites
// offset 2 of the table. In the expected header, 0x28 is 40: 24 bytes of entries plus "Picture",
// which is 14 bytes, and 2 terminator bytes.
TEST(EscherOPT, MovedEntryPositionIsWrittenOnSave) {
  Book b;
  // The store sorts by size: the largest picture comes third.
  TEscherSpContainerRecord* small = b.AddPicture(Picture(100, 4), 1);
  TEscherSpContainerRecord* mid = b.AddPicture(Picture(200, 5), 2);
  TEscherSpContainerRecord* big = b.AddPicture(Picture(300, 6), 3);
  ASSERT_EQ(b.Store()->EntryCount(), 3);
  EXPECT_EQ(b.Store()->Entry(3), b.Opt(big)->Blip(0));
  EXPECT_EQ(GetCardinal(b.Opt(big)->Data, 2), 3u);
  b.Remove(small);
  b.Remove(mid);
  ASSERT_EQ(b.Store()->EntryCount(), 1);
  b.FinishGroup();
  kit::SaveTree(b.GroupTree);  // gives the entries their positions
  const plat::TBytes saved = kit::SaveTree(b.Dwg.Tree);
  EXPECT_EQ(GetCardinal(b.Opt(big)->Data, 2), 1u);
  const std::string hex = kit::Hex(saved.data(), saved.size());
  EXPECT_NE(hex.find("43000bf028000000" "044101000000"), std::string::npos) << hex;
}

// Complex data follows the entry list in entry order. The name's 12 bytes ("Abcde" is 10 bytes,
// plus a 2-byte terminator) start only after the first entry's 4 bytes. Pre 0x0023 declares the
// two entries.
TEST(EscherOPT, ShapeNameFollowsEarlierComplexData) {
  Book b;
  // A 4-byte complex property first, then the 12-byte shape name "Abcde".
  plat::TBytes body = {0x05, 0xC1, 4, 0, 0, 0, 0x80, 0xC3, 12, 0, 0, 0, 'x', 0, 0, 0};
  for (char c : std::string("Abcde")) body.insert(body.end(), {static_cast<uint8_t>(c), 0});
  body.insert(body.end(), {0, 0});
  TEscherOPTRecord opt({0x0023, escher::Opt, static_cast<uint32_t>(body.size())}, &b.Group, &b.Dwg.Tree.Cache(),
                       nullptr);
  opt.Data = body;
  opt.MarkLoaded();
  opt.AfterCreate();
  EXPECT_EQ(opt.ShapeName(), u"Abcde");
  EXPECT_EQ(opt.BlipCount(), 0);
}

// Pre 0x0033 claims three entries, 18 bytes, but the body has only 12. A picture index of 5 in an
// empty store and an index of 0 are both refused when the table is set up.
TEST(EscherOPT, RefusedTables) {
  struct Case {
    const char* name;
    uint16_t pre;
    plat::TBytes body;
    std::string message;
  } cases[] = {
      {"entry past the body", 0x0033, plat::TBytes(12, 0), "Error loading Escher record"},
      {"blip index without entry", 0x0013, {0x04, 0x41, 5, 0, 0, 0}, "Error reading Excel records. File invalid"},
      {"blip index 0", 0x0013, {0x04, 0x41, 0, 0, 0, 0}, "Error reading Excel records. File invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book b;
    TEscherOPTRecord opt({c.pre, escher::Opt, static_cast<uint32_t>(c.body.size())}, &b.Group, &b.Dwg.Tree.Cache(),
                         nullptr);
    opt.Data = c.body;
    opt.MarkLoaded();
    EXPECT_EQ(kit::MessageOf([&] { opt.AfterCreate(); }), c.message);
  }
  // Single-picture operations on a table without picture.
  Book b;
  // A note table has no picture, so getting or replacing its image throws.
  auto note = TEscherOPTRecord::CreateFromDataNote(&b.Group, &b.Dwg.Tree.Cache(), nullptr);
  plat::TMemoryStream out;
  TXlsImgTypes type;
  EXPECT_EQ(kit::MessageOf([&] { note->GetImageFromStream(out, type); }), "Error processing Escher record");
  EXPECT_EQ(kit::MessageOf([&] { note->ReplaceImg(Picture(10, 1), TXlsImgTypes::xli_Png); }),
            "Error processing Escher record");
  // No picture store.
  kit::BuiltDrawing bare;
  // A group cache with no store cannot hold a picture table, so creating one throws.
  TEscherDwgGroupCache none;
  EXPECT_NE(kit::MessageOf([&] {
              TEscherOPTRecord::CreateFromDataImg(Picture(10, 1), TXlsImgTypes::xli_Png, u"P", &none,
                                                  &bare.Tree.Cache(), nullptr);
            }).find("BStore can't be nil"),
            std::string::npos);
}

// The first picture had no reference other than s's, so replacing it removes its entry. The
// remaining entry, the second picture, ends with two references.
TEST(EscherOPT, ReplacedPictureMovesTheReference) {
  Book b;
  const plat::TBytes first = Picture(400, 7), second = Picture(250, 8);
  TEscherSpContainerRecord* s = b.AddPicture(first, 1);
  b.AddPicture(second, 5);
  b.Opt(s)->ReplaceImg(second, TXlsImgTypes::xli_Png);
  ASSERT_EQ(b.Store()->EntryCount(), 1);  // the first picture had no other reference
  EXPECT_EQ(b.Store()->Entry(1)->References(), 2u);
  plat::TMemoryStream out;
  TXlsImgTypes type = TXlsImgTypes::xli_Unknown;
  b.Opt(s)->GetImageFromStream(out, type);
  EXPECT_EQ(type, TXlsImgTypes::xli_Png);
  EXPECT_EQ(out.Bytes(), second);
}

// The tables that show pictures, per sheet drawing, against
// picture_counts.py; the tree still saves byte for byte.
TEST(EscherOPT, PicturesOfRealWorkbooks) {
  // For each workbook, the script's per-sheet listing is compared with the Blip cache count of
  // each sheet drawing.
  for (const char* file : {"drawings.xls", "shapes.xls", "many_shapes.xls", "gradient.xls"}) {
    SCOPED_TRACE(file);
    std::string expected;
    ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" + OptDrawings("picture_counts.py").string() + "' '" +
                                  OptDrawings(file).string() + "'",
                              expected),
              0);
    TDrawingRecordStream book;
    kit::LoadDrawingBook(OptDrawings(file), book);
    std::ostringstream got;
    for (size_t i = 0; i < book.Sheets.size(); ++i) {
      TEscherOPTCache& blips = *book.Sheets[i]->Cache().Blip;
      got << "sheet " << i << " images=" << blips.Count() << "\n";
    }
    // Each expected line has its " objects=" part cut out up to " images=". For example, "sheet 0
    // objects=3 images=1" becomes "sheet 0 images=1".
    std::istringstream lines(expected);
    std::ostringstream want;
    for (std::string line; std::getline(lines, line);) {
      const size_t objects = line.find(" objects=");
      const size_t images = line.find(" images=");
      want << line.substr(0, objects) << line.substr(images) << "\n";
    }
    EXPECT_EQ(got.str(), want.str());
    // Two saves of the same loaded book must give identical bytes.
    EXPECT_EQ(kit::SaveDrawingBook(book), kit::SaveDrawingBook(book));
  }
}

}  // namespace
}  // namespace legacyxls
