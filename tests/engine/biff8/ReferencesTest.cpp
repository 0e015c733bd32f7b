/*
 * Tests TReferences, which keeps SupBook records, their extern names and the EXTERNSHEET entries
 * that 3-D references address by index, together with the path encoding and extern name records it
 * uses. Several tests write references with SaveToStream, split the bytes into records with
 * SplitRawRecords, and feed them to a fresh TReferences through LoadInto, as the reader would;
 * they then compare entries, texts or bytes. Others check how entries follow sheet deletion and
 * insertion, how lookups by file, sheet and name reuse existing records, and which message ids
 * damaged bodies raise.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/biff8/ExternNames.h"
#include "engine/biff8/NameTestBook.h"
#include "engine/biff8/References.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/XlsMessages.h"

using namespace dzv;
using namespace dzv::biff8test;
using dzv::testing::CoreErrorOf;
using dzv::testing::XlsMessageOf;

namespace {


// The records of a written stream: id and body, CONTINUE bodies as records too.
struct RawRecord {
  uint16_t Id;
  plat::TBytes Body;
};
// Cuts the bytes at each 4-byte header (id, then size, both little-endian) without joining
// CONTINUE bodies. It stops once fewer than 4 bytes remain and expects every byte to have been
// used.
std::vector<RawRecord> SplitRawRecords(const plat::TBytes& bytes) {
  std::vector<RawRecord> out;
  size_t p = 0;
  while (p + 4 <= bytes.size()) {
    const uint16_t id = BytesGetUInt16(bytes, static_cast<int64_t>(p));
    const uint16_t size = BytesGetUInt16(bytes, static_cast<int64_t>(p) + 2);
    out.push_back({id, plat::TBytes(bytes.begin() + static_cast<int64_t>(p) + 4,
                                    bytes.begin() + static_cast<int64_t>(p) + 4 + size)});
    p += 4 + size;
  }
  EXPECT_EQ(p, bytes.size());
  return out;
}

// Loads the records a TReferences wrote into a new one, as the reader files them.
void LoadInto(TReferences& refs, const std::vector<RawRecord>& records) {
  for (size_t i = 0; i < records.size(); ++i) {
    const RawRecord& r = records[i];
    // Record order matters: an extern name needs a SupBook added before it, as the damaged-body
    // test shows.
    if (r.Id == TSupBookRecord::kId) {
      refs.AddSupBook(std::make_unique<TSupBookRecord>(r.Id, r.Body));
    } else if (r.Id == TExternNameRecord::kId) {
      refs.AddExternName(std::make_unique<TExternNameRecord>(r.Id, r.Body));
    } else if (r.Id == 0x0017) {
      // head lives on the stack and owns the chain built from the following 0x003C bodies; i moves
      // past them so they are not seen again.
      TxBaseRecord head(r.Id, r.Body);
      TxBaseRecord* tail = &head;
      while (i + 1 < records.size() && records[i + 1].Id == 0x003C) {
        tail->Continue = std::make_unique<TContinueRecord>(0x003C, records[++i].Body);
        tail = tail->Continue.get();
      }
      refs.LoadExternSheet(head);
    }
  }
}

// Also checks that TotalSize predicts the written length.
plat::TBytes SavedReferences(TReferences& refs) {
  TCollectingStream out;
  refs.SaveToStream(out, nullptr);
  EXPECT_EQ(static_cast<size_t>(refs.TotalSize()), out.Bytes.size());
  return out.Bytes;
}

}  // namespace

TEST(VirtualPath, EncodesTheFourKindsOfNameAndDecodesThemBack) {
  const struct {
    const char16_t* name;
    plat::UString encoded;
  } cases[] = {
      {u"C:\\dir\\book.xls", plat::UString(u"\x01\x01" u"Cdir\x03" u"book.xls")},
      {u"\\\\server\\share\\b.xls", plat::UString(u"\x01\x01@server\x03share\x03" u"b.xls")},
      {u"\\dir\\b.xls", plat::UString(u"\x01\x02" u"dir\x03" u"b.xls")},
      {u"b.xls", plat::UString(u"\x01" u"b.xls")},
      {u"C:/dir/sub/b.xls", plat::UString(u"\x01\x01" u"Cdir\x03sub\x03" u"b.xls")},
      {u"..\\up\\b.xls", plat::UString(u"\x01\x04up\x03" u"b.xls")},
  };
  // Decoding starts after the first character of the encoding. The expected path has '/' turned
  // into '\\', because both separators encode alike.
  for (const auto& c : cases) {
    const plat::UString encoded = EncodeVirtualPath(c.name);
    EXPECT_EQ(encoded, c.encoded) << Utf8(c.name);
    plat::UString expected = c.name;
    for (char16_t& ch : expected)
      if (ch == u'/') ch = u'\\';
    EXPECT_EQ(Utf8(DecodeVirtualPath(plat::UStringView(encoded).substr(1))), Utf8(expected));
  }
  // Not paths: #REF! is kept as it is, and a blank name encodes to an empty string.
  EXPECT_EQ(EncodeVirtualPath(u"#REF!"), u"#REF!");
  EXPECT_EQ(EncodeVirtualPath(u"   "), u"");
}

// The count takes 2 bytes and each entry 6: one entry gives 8, 1370 give 2 + 8220 = 8222, and
// entry 1371 starts a CONTINUE of 6. 2741 need 8222, 8220 and 6, so every record holds at most
// 1370 entries.
TEST(ExternSheet, SplitsIntoContinueRecordsPastThe1370thEntry) {
  for (int32_t n : {1, 1370, 1371, 2741}) {
    TReferences refs;
    refs.EnsureLocalSupBook(3);
    // Sheet pairs cycle (0,1), (1,2), (2,0), so neighbouring entries differ and the round trip
    // checks their order.
    for (int32_t i = 0; i < n; ++i) refs.ExternRefs.Add(TExternRef{0, i % 3, (i + 1) % 3});
    const std::vector<RawRecord> records = SplitRawRecords(SavedReferences(refs));
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].Id, TSupBookRecord::kId);
    std::vector<size_t> sizes;
    for (size_t i = 1; i < records.size(); ++i) sizes.push_back(records[i].Body.size());
    const std::map<int32_t, std::vector<size_t>> expected{
        {1, {8}}, {1370, {8222}}, {1371, {8222, 6}}, {2741, {8222, 8220, 6}}};
    EXPECT_EQ(sizes, expected.at(n));
    EXPECT_EQ(records[1].Id, 0x0017);
    for (size_t i = 2; i < records.size(); ++i) EXPECT_EQ(records[i].Id, 0x003C);

    TReferences back;
    LoadInto(back, records);
    ASSERT_EQ(back.ExternSheetCount(), n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(back.ExternRefs.Item(i), refs.ExternRefs.Item(i));
  }
}

TEST(ExternSheet, WrittenOnlyWithSupBooksAndEntries) {
  // Entries without any SupBook write nothing at all. A lone SupBook is written without an 0x0017
  // record.
  TReferences none;
  none.ExternRefs.Add(TExternRef{0, 0, 0});
  EXPECT_EQ(SavedReferences(none).size(), 0u);
  TReferences supBookOnly;
  supBookOnly.EnsureLocalSupBook(2);
  const auto records = SplitRawRecords(SavedReferences(supBookOnly));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Body, (plat::TBytes{2, 0, 1, 4}));
}

TEST(References, DeletingASheetMarksItsEntriesAndShiftsTheLaterOnes) {
  TNameTestBook book({u"S0", u"S1", u"S2", u"S3", u"S4"});
  TReferences& refs = book.Refs;
  // Four local entries in a 5-sheet book: one on the sheet to delete, one after it, one spanning
  // it and one before it.
  const int32_t same = book.Xti(2, 2), later = book.Xti(3, 4), across = book.Xti(1, 3), before = book.Xti(0, 1);
  const int32_t external = refs.GetExternalExternSheet(u"C:\\x\\b.xls", u"A", u"A");
  EXPECT_EQ(refs.SupBooks[refs.LocalSupBook]->GetSheetCount(), 5);
  // A count of -1 at sheet 2 deletes it. The entry on it becomes 0xFFFF, 0xFFFF, later indexes
  // drop by one, and the external entry on SupBook 1 is left alone.
  refs.InsertSheets(2, -1);
  EXPECT_EQ(refs.ExternRefs.Item(same), (TExternRef{0, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(refs.ExternRefs.Item(later), (TExternRef{0, 2, 3}));
  // The end of a range that reaches past the deleted sheet moves down with it.
  EXPECT_EQ(refs.ExternRefs.Item(across), (TExternRef{0, 1, 2}));
  EXPECT_EQ(refs.ExternRefs.Item(before), (TExternRef{0, 0, 1}));
  EXPECT_EQ(refs.ExternRefs.Item(external), (TExternRef{1, 0, 0}));
  EXPECT_EQ(refs.SupBooks[refs.LocalSupBook]->GetSheetCount(), 4);

  // Inserting 2 sheets at 0 moves (2, 3) to (4, 5), while the deleted marker keeps 0xFFFF.
  refs.InsertSheets(0, 2);
  EXPECT_EQ(refs.ExternRefs.Item(later), (TExternRef{0, 4, 5}));
  EXPECT_EQ(refs.ExternRefs.Item(same), (TExternRef{0, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(refs.SupBooks[refs.LocalSupBook]->GetSheetCount(), 6);
}

TEST(References, LocalEntriesAreMadeOnceWithTheSheetCount) {
  TReferences refs;
  // The same sheet reuses entry 0 and sheet 3 gets entry 1; the single local SupBook holds 7
  // sheets.
  EXPECT_EQ(refs.GetLocalExternSheet(7, 2), 0);
  EXPECT_EQ(refs.GetLocalExternSheet(7, 2), 0);
  EXPECT_EQ(refs.GetLocalExternSheet(7, 3), 1);
  ASSERT_EQ(refs.SupBooks.Count(), 1);
  EXPECT_TRUE(refs.SupBooks[0]->IsLocal());
  EXPECT_EQ(refs.SupBooks[0]->GetSheetCount(), 7);
  EXPECT_EQ(refs.GetLocalSheet(1), 3);
  EXPECT_TRUE(refs.IsLocalSheet(0));
  // Only entries 0 and 1 exist, so index 2 raises message 31.
  EXPECT_EQ(XlsMessageOf([&] { refs.IsLocalSheet(2); }), 31);
}

TEST(References, AddInFunctionsShareOneSupBookAndOneEntry) {
  TReferences refs;
  int32_t xti = -1, index = -1;
  // The first add-in function makes an add-in SupBook and an entry whose sheet pair is 0xFFFE,
  // 0xFFFE; the name is index 0 there.
  refs.AddAddInFunction(u"MYFUNC", xti, index);
  EXPECT_EQ(index, 0);
  const TSupBookRecord* supBook = refs.SupBooks[refs.GetSupBookIndex(xti)];
  EXPECT_TRUE(supBook->IsAddIn());
  EXPECT_EQ(supBook->Data, (plat::TBytes{1, 0, 1, 0x3A}));
  EXPECT_EQ(refs.ExternRefs.Item(xti), (TExternRef{0, 0xFFFE, 0xFFFE}));
  const plat::TBytes expected{0, 0, 0, 0, 0, 0, 6, 0, 'M', 'Y', 'F', 'U', 'N', 'C', 0x02, 0x00, 0x1C, 0x17};
  EXPECT_EQ(WrittenBody(*supBook->ExternNames[0]), expected);

  int32_t again = -1, againIndex = -1;
  // Lookup ignores case, so myfunc finds MYFUNC, while OTHER is appended as index 1 under the same
  // entry.
  refs.AddAddInFunction(u"myfunc", again, againIndex);
  EXPECT_EQ(again, xti);
  EXPECT_EQ(againIndex, 0);
  refs.AddAddInFunction(u"OTHER", again, againIndex);
  EXPECT_EQ(againIndex, 1);
  EXPECT_TRUE(refs.IsAddInSheet(xti));
  EXPECT_EQ(Utf8(refs.GetNameText(xti, 1, false)), "OTHER");
}

TEST(References, ExternalFilesGetOneSupBookWithTheirSheets) {
  TNameTestBook book({u"Sheet1"});
  TReferences& refs = book.Refs;
  // One call makes the SupBook with both sheet names and an entry spanning them, (0, 1).
  const int32_t xti = refs.GetExternalExternSheet(u"C:\\x\\b.xls", u"Data", u"More");
  ASSERT_EQ(refs.SupBooks.Count(), 1);
  const TSupBookRecord* supBook = refs.SupBooks[0];
  EXPECT_EQ(supBook->GetSheetCount(), 2);
  EXPECT_EQ(refs.ExternRefs.Item(xti), (TExternRef{0, 0, 1}));
  EXPECT_EQ(Utf8(supBook->GetFileName()), "C:\\x\\b.xls");
  EXPECT_TRUE(supBook->IsExternalLink());
  EXPECT_EQ(Utf8(supBook->GetSheetName(1, &book)), "More");
  // Index 2 is past the two sheets and reads as #REF!.
  EXPECT_EQ(Utf8(supBook->GetSheetName(2, &book)), "#REF!");
  // File and sheet names match regardless of case, so no second SupBook or entry is made.
  EXPECT_EQ(refs.GetExternalExternSheet(u"c:\\X\\B.XLS", u"data", u"MORE"), xti);

  const int32_t one = refs.GetExternalExternSheet(u"C:\\x\\b.xls", u"Data", u"Data");
  // The last argument chooses the short form, with the SupBook number in brackets, over the quoted
  // full path.
  EXPECT_EQ(Utf8(refs.GetSheetReferenceText(one, false, false, false)), "'C:\\x\\[b.xls]Data'!");
  EXPECT_EQ(Utf8(refs.GetSheetReferenceText(one, false, false, true)), "[1]Data!");
  EXPECT_EQ(Utf8(refs.GetSheetReferenceText(xti, false, false, true)), "[1]Data:More!");
  EXPECT_EQ(Utf8(refs.GetSheetReferenceText(xti, false, false, false)), "'C:\\x\\[b.xls]Data:More'!");
  EXPECT_EQ(Utf8(book.Text(*Ref3d(one, 0, 0))), "'C:\\x\\[b.xls]Data'!$A$1");

  // A name of that file, by sheet scope.
  const int32_t nameXti = refs.GetExternalExternSheet(u"C:\\x\\b.xls", u"Data", u"Data");
  // A second spelling finds the same name, which then reads as the later spelling, TOTAL; its
  // scope 1 ties it to Data, the file's first sheet.
  EXPECT_EQ(refs.FindOrAddExternName(nameXti, u"total"), 0);
  EXPECT_EQ(refs.FindOrAddExternName(nameXti, u"TOTAL"), 0);
  EXPECT_EQ(Utf8(refs.GetNameText(nameXti, 0, false)), "TOTAL");
  EXPECT_EQ(Utf8(refs.GetNameSheet(nameXti, 0)), "Data");
  EXPECT_EQ(supBook->ExternNames[0]->GetSheetScope(), 1);
}

TEST(References, LocalReferencesReadAsSheetTexts) {
  TNameTestBook book({u"Sheet1", u"Sheet2", u"Sheet3", u"My Sheet"});
  // Names with a space are quoted, also around a sheet range; a deleted entry reads as '#REF!'!.
  EXPECT_EQ(Utf8(book.Text(*Ref3d(book.Xti(1, 1), 0, 0))), "Sheet2!$A$1");
  EXPECT_EQ(Utf8(book.Text(*Area3d(book.Xti(0, 2), 0, 0, 1, 1))), "Sheet1:Sheet3!$A$1:$B$2");
  EXPECT_EQ(Utf8(book.Text(*Ref3d(book.Xti(3, 3), 0, 0))), "'My Sheet'!$A$1");
  EXPECT_EQ(Utf8(book.Text(*Ref3d(book.Xti(2, 3), 0, 0))), "'Sheet3:My Sheet'!$A$1");
  const int32_t deleted = book.Xti(0xFFFF, 0xFFFF);
  EXPECT_EQ(Utf8(book.Refs.GetSheetReferenceText(deleted, false, false, false)), "'#REF!'!");
}

TEST(SupBook, SetFileNameReplacesThePathAndChecksItsLength) {
  auto supBook = TSupBookRecord::CreateExternal(u"C:\\a\\old.xls", u"Sheet1");
  supBook->SetFileName(u"D:\\new\\place\\n.xls");
  EXPECT_EQ(Utf8(supBook->GetFileName()), "D:\\new\\place\\n.xls");
  EXPECT_EQ(Utf8(supBook->GetSheetName(0, nullptr)), "Sheet1");
  EXPECT_EQ(XlsMessageOf([&] { supBook->SetFileName(u""); }), 63);
  // Character 1 and the 254 characters of the name: 255 pass, 256 do not.
  EXPECT_EQ(XlsMessageOf([&] { supBook->SetFileName(plat::UString(254, u'x')); }), -1);
  EXPECT_EQ(XlsMessageOf([&] { supBook->SetFileName(plat::UString(255, u'x')); }), 62);
}

TEST(SupBook, DdeLinksAndCopies) {
  auto dde = TSupBookRecord::CreateDdeOle(u"Excel", u"C:\\d\\t.xls");
  EXPECT_EQ(Utf8(dde->GetDdeOleLink()), "Excel\x03" "file:///C:\\d\\t.xls");
  EXPECT_TRUE(dde->IsExternalLink());
  dde->AddExternName(TExternNameRecord::CreateDdeItem(u"R1C1", true, true, false));
  EXPECT_EQ(dde->ExternNames[0]->GetOptions(), 0x7FE0 | 0x0008 | 0x0002);
  EXPECT_TRUE(dde->ExternNames[0]->IsDdeItem());
  auto ole = TExternNameRecord::CreateOleItem(u"Item", true, false, true);
  EXPECT_EQ(ole->GetOptions(), 0x7FF0 | 0x0004 | 0x8000);
  EXPECT_FALSE(ole->IsDdeItem());

  // A cached cell goes on sheet 0. The copy keeps the data and extern names but not the sheet
  // data, and its equal TotalSize shows the cached cell does not count in the size.
  dde->GetSheetData(0)->AddCell(0, 0, nullptr);
  auto copy = CloneRecordAs(*dde, nullptr);
  EXPECT_EQ(copy->Data, dde->Data);
  EXPECT_EQ(copy->ExternNames.Count(), 1);
  EXPECT_EQ(copy->SheetData, nullptr);
  EXPECT_EQ(copy->TotalSize(), dde->TotalSize());
}

TEST(ExternNames, WideNamesAndSheetDataSlots) {
  auto wide = TExternNameRecord::CreateExternalName(2, u"\u0416x");
  // Byte 7 is 1 because the name holds U+0416, a character wider than one byte.
  EXPECT_EQ(wide->Data[7], 1);
  EXPECT_EQ(Utf8(wide->GetName()), "\xD0\x96x");
  EXPECT_EQ(wide->GetSheetScope(), 2);
  // A 256-character add-in name raises message 15.
  EXPECT_EQ(XlsMessageOf([] { TExternNameRecord::CreateAddInFunction(plat::UString(256, u'a')); }), 15);

  // GetSheet(65531) returns null without growing the set, while GetSheet(3) creates that slot and
  // fills slots 0 to 2 with null.
  TSheetDataSet set;
  EXPECT_EQ(set.GetSheet(65531), nullptr);
  EXPECT_EQ(set.Count(), 0);
  EXPECT_NE(set.GetSheet(3), nullptr);
  ASSERT_EQ(set.Count(), 4);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(set.Item(i), nullptr);
  EXPECT_NE(set.Item(3), nullptr);
}

TEST(References, SavedAndLoadedBackByteForByte) {
  TNameTestBook book({u"Sheet1", u"Sheet2", u"Sheet3"});
  TReferences& refs = book.Refs;
  book.Xti(0, 2);
  refs.GetExternalExternSheet(u"\\\\srv\\share\\other.xls", u"Totals", u"Totals");
  int32_t xti = 0, index = 0;
  refs.AddAddInFunction(u"MYFUNC", xti, index);
  // An extern name on the external file, reached through an entry with empty sheet names.
  refs.FindOrAddExternName(refs.GetExternalExternSheet(u"\\\\srv\\share\\other.xls", u"", u""), u"Rate");
  const plat::TBytes bytes = SavedReferences(refs);

  TNameTestBook loaded({u"Sheet1", u"Sheet2", u"Sheet3"});
  LoadInto(loaded.Refs, SplitRawRecords(bytes));
  // Saving the loaded copy must give the same bytes, and every entry must read as the same
  // reference text.
  EXPECT_EQ(SavedReferences(loaded.Refs), bytes);
  EXPECT_EQ(loaded.Refs.LocalSupBook, 0);
  for (int32_t i = 0; i < refs.ExternSheetCount(); ++i)
    EXPECT_EQ(Utf8(loaded.Refs.GetSheetReferenceText(i, false, false, false)),
              Utf8(refs.GetSheetReferenceText(i, false, false, false)));
}

TEST(References, DamagedBodiesAreReportedAsInvalidFiles) {
  TReferences refs;
  // An extern name with no SupBook before it is refused with message 4, like every damaged body
  // below.
  EXPECT_EQ(XlsMessageOf([&] { refs.AddExternName(TExternNameRecord::CreateAddInFunction(u"F")); }), 4);
  // ctab 2 but one sheet name; a path longer than the body; a short body.
  plat::TBytes oneName{2, 0, 2, 0, 0, 'a', 'b', 1, 0, 0, 'S'};
  EXPECT_EQ(XlsMessageOf([&] { refs.AddSupBook(std::make_unique<TSupBookRecord>(0x01AE, oneName)); }), 4);
  // A path length of 9 with one byte left, then a body of only 2 bytes.
  EXPECT_EQ(XlsMessageOf([&] { refs.AddSupBook(std::make_unique<TSupBookRecord>(0x01AE, plat::TBytes{0, 0, 9, 0, 0, 'a'})); }),
            4);
  EXPECT_EQ(XlsMessageOf([&] { refs.AddSupBook(std::make_unique<TSupBookRecord>(0x01AE, plat::TBytes{1, 0})); }), 4);
  refs.AddSupBook(TSupBookRecord::CreateExternal(u"b.xls", u"S"));
  EXPECT_EQ(XlsMessageOf([&] {
              // A name length of 5 with one character, then a 4-byte body.
              refs.AddExternName(std::make_unique<TExternNameRecord>(0x0023, plat::TBytes{0, 0, 0, 0, 0, 0, 5, 0, 'a'}));
            }),
            4);
  EXPECT_EQ(XlsMessageOf([&] {
              refs.AddExternName(std::make_unique<TExternNameRecord>(0x0023, plat::TBytes{0, 0, 0, 0}));
            }),
            4);
  // Count 3, but the body holds only one 6-byte entry.
  TxBaseRecord externSheet(0x0017, plat::TBytes{3, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(XlsMessageOf([&] { refs.LoadExternSheet(externSheet); }), 4);
  // Index -1 is no entry, so message 31.
  EXPECT_EQ(XlsMessageOf([&] { refs.GetNameText(-1, 0, false); }), 31);
}
