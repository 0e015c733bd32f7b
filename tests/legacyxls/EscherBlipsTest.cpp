// The picture store: entries made from picture bytes (layout, digest against
// Python's hashlib), equal pictures shared, metafiles refused, reference
// counts, positions on save, extraction, and a new entry in a real
// workbook's store read back by escher_walker.py.

#include <gtest/gtest.h>

#include <sstream>

#include "EscherTestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsRecordLists.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::Drawings;

// Deterministic filler whose byte i is (seed*31 + i*13) mod 256, so seed 1 starts 31, 44, 57.
// Different seeds give different bytes of one length, which the tests use to force separate store
// entries.
plat::TBytes Bytes(size_t n, uint8_t seed) {
  plat::TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 13);
  return b;
}

// A drawing group with an empty store.
struct Store {
  // Members initialise in declaration order, so Group exists before Root and the BStore record are
  // handed its address. The BStore record is given Root as its parent.
  Store()
      : Root({0x000F, escher::DggContainer, 0}, &Group, nullptr, nullptr),
        BStore(new TEscherBStoreRecord({0x002F, escher::BStoreContainer, 0}, &Group, nullptr, &Root)) {
    // Root takes ownership, and BStore stays a borrowed pointer that is valid for as long as Root
    // lives.
    Root.FContainedRecords.Add(std::unique_ptr<TEscherRecord>(BStore));
  }
  TEscherDwgGroupCache Group;
  TEscherContainerRecord Root;
  TEscherBStoreRecord* BStore;
  // Each call leaves one more reference on the entry it returns. ShareOrInsert gives back either
  // an existing entry with the same bytes or the new one, and AddRef counts this use, so a fresh
  // entry reads 1 and a second Add of equal bytes reads 2.
  TEscherBSERecord* Add(const plat::TBytes& data, TXlsImgTypes type) {
    TEscherBSERecord* e = BStore->ShareOrInsert(ConvertGraphicToBSE(data, type, &Group, nullptr));
    e->AddRef();
    return e;
  }
};

TEST(EscherBlips, NewEntryLayout) {
  Store s;
  const plat::TBytes png = Bytes(1000, 1);
  TEscherBSERecord* e = s.Add(png, TXlsImgTypes::xli_Png);
  // 1061 is the 1000 picture bytes plus 61 in front of them: the 36-byte entry header, the 8-byte
  // header of the embedded blip, its 16-byte digest and one tag byte.
  EXPECT_EQ(e->TotalDataSize, 1061);
  // 6*16+2 is 0x62, the same header word the hand-built entry further down is given.
  EXPECT_EQ(e->Pre, 6 * 16 + 2);
  EXPECT_EQ(e->Data[0], 6);
  EXPECT_EQ(e->Data[1], 4);
  EXPECT_EQ(GetWord(e->Data, 18), 0x00FF);
  // 1025 is the embedded blip's full size: its 8-byte header plus the 1017 bytes of its body
  // checked below.
  EXPECT_EQ(GetCardinal(e->Data, 20), 1025u);
  EXPECT_EQ(GetCardinal(e->Data, 24), 1u);
  // The embedded blip's header word carries instance 0x6E0 above a zero version. Its length of
  // 1017 is 16 digest bytes, 1 tag byte and the 1000 picture bytes.
  EXPECT_EQ(GetWord(e->Data, 36), 0x6E0 << 4);
  EXPECT_EQ(GetWord(e->Data, 38), 0xF01E);
  EXPECT_EQ(GetCardinal(e->Data, 40), 1017u);
  // The identifier is the digest, repeated at the start of the blip body.
  EXPECT_TRUE(std::equal(e->Data.begin() + 2, e->Data.begin() + 18, e->Data.begin() + 44));
  // The tag byte at 60 sits between the repeated digest at 44..59 and the picture, which therefore
  // starts at 61.
  EXPECT_EQ(e->Data[60], 0xFF);
  EXPECT_TRUE(std::equal(png.begin(), png.end(), e->Data.begin() + 61));
}

TEST(EscherBlips, DigestsAreMd5OfThePictureBytes) {
  kit::Scratch scratch;
  std::vector<plat::TBytes> inputs = {kit::ReadBytes(Drawings("picture.png")), kit::ReadBytes(Drawings("photo.jpg"))};
  // Sizes 55 and 56, and 63 to 65, straddle MD5's 64-byte block and the point where padding with
  // its 8-byte length spills into an extra block; size 0 checks empty input.
  for (size_t n : {0, 1, 55, 56, 63, 64, 65, 1000, 100000}) inputs.push_back(Bytes(n, static_cast<uint8_t>(n)));
  std::string expected, args;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string name = "in" + std::to_string(i);
    kit::WriteBytes(scratch / name, inputs[i]);
    // Each path goes single-quoted onto the Python command line, in the same order as the expected
    // digests are built.
    args += " '" + (scratch / name).string() + "'";
    // Bytes in pieces give the same digest.
    TMd5Stream md5;
    // Feeding the bytes in two calls, split at half (the first piece is empty for sizes 0 and 1),
    // checks that WriteBuffer keeps its state between calls.
    const size_t half = inputs[i].size() / 2;
    md5.WriteBuffer(inputs[i].data(), static_cast<int64_t>(half));
    md5.WriteBuffer(inputs[i].data() + half, static_cast<int64_t>(inputs[i].size() - half));
    const auto d = md5.GetDigest();
    expected += kit::Hex(d.data(), 16) + "\n";
    Store s;
    TEscherBSERecord* e = s.Add(inputs[i], TXlsImgTypes::xli_Jpeg);
    // The digest stored at Data[2..17] depends only on the bytes: the type passed here is JPEG,
    // yet it must match the stream's digest.
    EXPECT_EQ(kit::Hex(e->Data.data() + 2, 16), kit::Hex(d.data(), 16));
  }
  std::string got;
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c 'import hashlib, sys\n"
                            "for f in sys.argv[1:]: print(hashlib.md5(open(f, \"rb\").read()).hexdigest())'" +
                                args,
                            got),
            0)
      << got;
  // hashlib prints one lowercase hex digest per line, so expected is built with the same layout.
  EXPECT_EQ(got, expected);
  // After a digest the stream starts over.
  TMd5Stream md5;
  md5.WriteBuffer("abc", 3);
  md5.GetDigest();
  EXPECT_EQ(kit::Hex(md5.GetDigest().data(), 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(EscherBlips, EqualBytesShareOneEntry) {
  Store s;
  const plat::TBytes bytes = Bytes(300, 2);
  TEscherBSERecord* first = s.Add(bytes, TXlsImgTypes::xli_Png);
  // Equal bytes under another type still share, because the lookup compares content rather than
  // type.
  TEscherBSERecord* second = s.Add(bytes, TXlsImgTypes::xli_Jpeg);
  EXPECT_EQ(first, second);
  EXPECT_EQ(s.BStore->EntryCount(), 1);
  EXPECT_EQ(first->ImgType(), TXlsImgTypes::xli_Png);  // the first type stays
  EXPECT_EQ(first->References(), 2u);
  // This is the same size with different bytes (seed 3), giving a second entry, so sharing is not
  // decided by size.
  s.Add(Bytes(300, 3), TXlsImgTypes::xli_Png);
  EXPECT_EQ(s.BStore->EntryCount(), 2);
}

TEST(EscherBlips, MetafilesAreRefusedAndTheStoreIsUnchanged) {
  Store s;
  s.Add(Bytes(10, 1), TXlsImgTypes::xli_Png);
  // Unknown is refused with the same message as WMF and EMF. Each throw leaves the store at its
  // single PNG entry, so nothing is inserted before the refusal.
  for (TXlsImgTypes t : {TXlsImgTypes::xli_Wmf, TXlsImgTypes::xli_Emf, TXlsImgTypes::xli_Unknown})
    EXPECT_EQ(kit::MessageOf([&] { s.Add(Bytes(10, 2), t); }), "Inserting metafile pictures is not supported");
  EXPECT_EQ(s.BStore->EntryCount(), 1);
}

TEST(EscherBlips, ExtractedPictures) {
  Store s;
  const plat::TBytes dib = Bytes(54, 4);
  struct Case {
    TXlsImgTypes Type;
    plat::TBytes Expected;
  };
  // Extraction writes a BMP as a 14-byte file header ('BM' then 12 zero bytes) followed by the
  // stored bytes, which were the bare 54 bytes given to Add.
  plat::TBytes bmpFile = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bmpFile.insert(bmpFile.end(), dib.begin(), dib.end());
  const Case cases[] = {{TXlsImgTypes::xli_Bmp, bmpFile}, {TXlsImgTypes::xli_Png, Bytes(77, 5)},
                        {TXlsImgTypes::xli_Jpeg, Bytes(78, 6)}};
  for (const auto& c : cases) {
    // Only the BMP input differs from its output, while PNG and JPEG come back byte for byte.
    // Sizes 54, 77 and 78 with distinct seeds keep the three entries separate.
    const plat::TBytes in = c.Type == TXlsImgTypes::xli_Bmp ? dib : c.Expected;
    TEscherBSERecord* e = s.Add(in, c.Type);
    plat::TMemoryStream out;
    // Starting from Unknown proves that SaveGraphicToStream sets the type.
    TXlsImgTypes type = TXlsImgTypes::xli_Unknown;
    e->SaveGraphicToStream(out, type);
    EXPECT_EQ(type, c.Type);
    EXPECT_EQ(out.Bytes(), c.Expected);
  }
}

// Entries written by others may carry a name before the embedded blip and a
// second identifier in it: the picture still comes out whole.
TEST(EscherBlips, ExtractionSkipsNameAndSecondIdentifier) {
  const plat::TBytes png = Bytes(40, 7);
  const plat::TBytes name = {'a', 0, 'b', 0};
  plat::TBytes body(36);
  body[0] = body[1] = 6;
  // This is the size of the embedded blip: an 8-byte header, 33 body bytes before the picture (two
  // 16-byte identifiers and a tag) and the 40 picture bytes, 81 in all.
  SetCardinal(body, 20, static_cast<uint32_t>(8 + 33 + png.size()));
  // Offset 33 holds the byte length of the name that follows the 36-byte header, here 4.
  body[33] = static_cast<uint8_t>(name.size());
  body.insert(body.end(), name.begin(), name.end());
  plat::TBytes blip(8);
  SetWord(blip, 0, 0x6E1 << 4);
  SetWord(blip, 2, 0xF01E);
  // The blip length is 73: both identifiers, the tag byte and the 40 picture bytes. The instance
  // is 0x6E1 rather than the 0x6E0 of a new entry.
  SetCardinal(blip, 4, static_cast<uint32_t>(33 + png.size()));
  body.insert(body.end(), blip.begin(), blip.end());
  body.insert(body.end(), 32, 0xAB);  // two identifiers
  body.push_back(0xFF);
  body.insert(body.end(), png.begin(), png.end());
  TEscherBSERecord e({0x0062, escher::BSE, static_cast<uint32_t>(body.size())}, nullptr, nullptr, nullptr);
  e.Data = body;
  e.MarkLoaded();
  plat::TMemoryStream out;
  TXlsImgTypes type;
  e.SaveGraphicToStream(out, type);
  EXPECT_EQ(type, TXlsImgTypes::xli_Png);
  EXPECT_EQ(out.Bytes(), png);
}

TEST(EscherBlips, ReferencesAndPositions) {
  Store s;
  TEscherBSERecord* a = s.Add(Bytes(10, 1), TXlsImgTypes::xli_Png);
  TEscherBSERecord* b = s.Add(Bytes(20, 1), TXlsImgTypes::xli_Png);
  TEscherBSERecord* c = s.Add(Bytes(30, 1), TXlsImgTypes::xli_Png);
  // Positions count from 1, and position 0 is refused further down.
  ASSERT_EQ(s.BStore->Entry(1), a);  // sorted by size
  s.BStore->AddRef(2);
  EXPECT_EQ(b->References(), 2u);
  // AddRef brought b to 2, so two releases drop it to 0 and remove it, and c then moves up to
  // position 2.
  s.BStore->Release(2);
  s.BStore->Release(2);  // the last reference: the entry goes
  ASSERT_EQ(s.BStore->EntryCount(), 2);
  EXPECT_EQ(s.BStore->Entry(2), c);
  // The static Release must take a null entry without throwing.
  TEscherBSERecord::Release(nullptr);
  // Positions 0, 3 (past the two remaining entries) and -1 are all out of range and raise the
  // invalid-file error.
  for (int pos : {0, 3, -1})
    EXPECT_EQ(kit::MessageOf([&] { s.BStore->AddRef(pos); }), "Error reading Excel records. File invalid") << pos;
  // Saving numbers the entries without the gap.
  s.Root.MarkLoaded();
  s.BStore->MarkLoaded();
  kit::SaveWith([&](TOle2File& file) {
    // The break list starts at the file's current position. SplitRecords walks the tree from
    // nextPos 0, and the closing Add marks where it ended before SaveToStream writes with those
    // breaks.
    TBreakList breaks(static_cast<int32_t>(file.GetPosition()));
    int64_t nextPos = 0, realSize = 0;
    int32_t nextDwg = escher::MsoDrawingGroup;
    s.Root.SplitRecords(nextPos, realSize, nextDwg, &breaks);
    breaks.Add(0, static_cast<int32_t>(nextPos));
    s.Root.SaveToStream(file, breaks);
  });
  // BStorePos is assigned while saving: c, at position 2 after b's removal, is numbered 2, not 3.
  EXPECT_EQ(a->BStorePos, 1);
  EXPECT_EQ(c->BStorePos, 2);
  // A second store in one workbook is refused.
  EXPECT_EQ(kit::MessageOf([&] {
              // The group cache already holds the store's BStore, so building another with the
              // same group throws at construction.
              std::make_unique<TEscherBStoreRecord>(TEscherRecordHeader{0x000F, escher::BStoreContainer, 0}, &s.Group,
                                                    nullptr, nullptr);
            }),
            "Error loading Escher record. Duplicated BStore");
}

// A picture added to drawings.xls's store is written where the walker finds
// it, with the digest hashlib gives its bytes.
TEST(EscherBlips, NewEntryInAWorkbookStore) {
  TDrawingRecordStream book;
  kit::LoadDrawingBook(Drawings("drawings.xls"), book);
  TEscherBStoreRecord* store = book.GroupCache.BStore;
  store->SortEntries();
  const plat::TBytes png = kit::ReadBytes(Drawings("picture.png"));
  TEscherBSERecord* e = store->ShareOrInsert(ConvertGraphicToBSE(png, TXlsImgTypes::xli_Png, &book.GroupCache, nullptr));
  e->AddRef();
  // A count of three together with the single reference checked below means the picture was
  // inserted, not shared with one of the workbook's two entries.
  ASSERT_EQ(store->EntryCount(), 3);
  store->MarkLoaded();
  book.Group->Root()->MarkLoaded();
  kit::Scratch scratch;
  kit::WriteBytes(scratch / "saved.xls", kit::WrapWorkbook(kit::SaveDrawingBook(book)));
  std::string out, md5;
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" + Drawings("escher_walker.py").string() + "' --full '" +
                                (scratch / "saved.xls").string() + "'",
                            out),
            0)
      << out;
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c 'import hashlib, sys; print(hashlib.md5(open(sys.argv[1], \"rb\")"
                            ".read()).hexdigest(), end=\"\")' '" +
                                Drawings("picture.png").string() + "'",
                            md5),
            0);
  std::istringstream lines(out);
  std::string line;
  int entries = 0, ours = 0;
  while (std::getline(lines, line)) {
    // Only lines beginning "2 f007 " count as store entries in the walker's output.
    if (line.rfind("2 f007 ", 0) != 0) continue;
    ++entries;
    // Our entry is the one whose identifier and recomputed digest both equal hashlib's, with one
    // reference and the PNG win/mac types 6 and 4 seen in the layout test.
    if (line.find(" uid=" + md5 + " ") != std::string::npos && line.find(" md5=" + md5) != std::string::npos &&
        line.find(" cref=1 ") != std::string::npos && line.find("win=6 mac=4") != std::string::npos)
      ++ours;
  }
  EXPECT_EQ(entries, 3);
  // Exactly one line matches, because the other two entries belong to the workbook.
  EXPECT_EQ(ours, 1) << out;
}

}  // namespace
}  // namespace legacyxls
