/*
 * Tests for defined names: how a name record is written and read back with its keyboard shortcut,
 * description, built-in flag and trailing comment record; which damaged bodies are refused; and
 * how the name list checks, finds, replaces, deletes and copies names when sheets change. The
 * small helpers build the inputs. Name makes a record with an optional formula. RoundTrip writes
 * one record and parses the first record of the output again. TNameBook adds names through the
 * list's checking AddName path against a formula workbook with the same sheets. The last test
 * covers the table of deleted positions that name removal uses to shift later indexes.
 */
#include <gtest/gtest.h>

#include "engine/biff8/DeletedRanges.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/NameTestBook.h"
#include "engine/biff8/SeriesAndViewRecords.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/NamedRanges.h"

using namespace dzv;
using namespace dzv::biff8test;
using dzv::testing::CoreErrorOf;
using dzv::testing::XlsMessageOf;

namespace {


// A name local to a 0-based sheet (-1 global) with a formula.
std::unique_ptr<TNameRecord> Name(const plat::UString& text, int32_t sheet,
                                  std::unique_ptr<TParsedTokenList> formula = nullptr) {
  // The name is created empty; a formula, when given, replaces its formula.
  auto r = TNameRecord::CreateEmpty(text, sheet);
  if (formula) r->Formula = std::move(formula);
  return r;
}

// The body of a NAME record as written, and the record read back from it.
std::unique_ptr<TNameRecord> RoundTrip(TNameRecord& record, plat::TBytes* written = nullptr) {
  // Written with no save data.
  TCollectingStream out;
  record.SaveToStream(out, nullptr, 0);
  // The size reported in advance must match all bytes written, including any comment record that
  // follows.
  EXPECT_EQ(static_cast<size_t>(record.TotalSize()), out.Bytes.size());
  // Only the first record's body is parsed: its size comes from bytes 2..3 and the body follows
  // the 4-byte header. written gets the whole stream, so callers can look at a following record.
  const uint16_t size = BytesGetUInt16(out.Bytes, 2);
  plat::TBytes body(out.Bytes.begin() + 4, out.Bytes.begin() + 4 + size);
  if (written) *written = out.Bytes;
  TFunctionCache cache;
  return TNameRecord::LoadFromBiff8(nullptr, TNameRecord::kId, body, cache);
}

// Both books have the same three sheets. Add goes through AddName, the path that checks the text,
// and returns the index of the name it placed, or throws.
struct TNameBook {
  TNameTestBook book{{u"Sheet1", u"Sheet2", u"Sheet3"}};
  dzvtest::TTestWorkbook formulas{{u"Sheet1", u"Sheet2", u"Sheet3"}};
  int32_t Add(const plat::UString& text, int32_t sheetIndex = 0) {
    return book.NameList.AddName(TXlsNamedRange::Create(text, sheetIndex, 1, 1, 1, 2, 2, 0), formulas);
  }
};

}  // namespace

TEST(NameRecord, SavedFieldsReadBack) {
  auto global = Name(u"Total", -1);
  global->KeyboardShortcut = u"k";
  global->Description = u"the sum";
  plat::TBytes bytes;
  auto back = RoundTrip(*global, &bytes);
  EXPECT_EQ(BytesGetUInt16(bytes, 4 + 8), 0);  // itab of a global name
  // The shortcut character is at body offset 2: 'k' is 0x6B.
  EXPECT_EQ(bytes[4 + 2], 0x6B);
  EXPECT_EQ(back->SheetIndex, -1);
  EXPECT_EQ(Utf8(back->GetName()), "Total");
  EXPECT_EQ(Utf8(back->Description), "the sum");
  EXPECT_EQ(Utf8(back->KeyboardShortcut), "k");

  auto local = Name(u"Rng", 2);
  local->KeyboardShortcut = u"5";
  back = RoundTrip(*local, &bytes);
  // A local name stores its sheet index + 1, so sheet 2 gives 3, where a global one stores 0.
  EXPECT_EQ(BytesGetUInt16(bytes, 4 + 8), 3);
  // The shortcut "5" is written as 0.
  EXPECT_EQ(bytes[4 + 2], 0);
  EXPECT_EQ(back->SheetIndex, 2);

  auto printArea = Name(plat::UString(1, u'\x06'), 0, Area3d(0, 0, 0, 9, 3));
  printArea->OptionFlags = TNameRecord::kOptionBuiltIn;
  back = RoundTrip(*printArea, &bytes);
  // Offset 3 holds the name length, 1 for a built-in name; offset 15 holds its first character,
  // the built-in code 6.
  EXPECT_EQ(bytes[4 + 3], 1);
  EXPECT_EQ(bytes[4 + 15], 6);
  EXPECT_TRUE(back->IsBuiltIn());
  EXPECT_TRUE(back->Formula->SameTokens(printArea->Formula.get()));

  // Hidden and plain macro functions differ in their flags, 0x000B against 0x000E; each gets a
  // one-token formula, here an error token with code 29.
  auto hidden = TNameRecord::CreateMacroFunction(u"_xlfn.STDEV.S", true);
  EXPECT_EQ(hidden->OptionFlags, 0x000B);
  ASSERT_EQ(hidden->Formula->Count(), 1);
  EXPECT_EQ(dynamic_cast<TErrDataToken*>(hidden->Formula->GetToken(0))->GetErrorCode(), 29);
  EXPECT_TRUE(hidden->IsMacroFunction());
  EXPECT_EQ(TNameRecord::CreateMacroFunction(u"F", false)->OptionFlags, 0x000E);
}

TEST(NameRecord, CommentsFollowAsNameCmtRecords) {
  auto r = Name(u"Rate", -1);
  r->Comment = u"yearly";
  plat::TBytes bytes;
  RoundTrip(*r, &bytes);
  // The NAME record's body size at bytes 2..3 places the next record: 4 + size.
  const size_t second = 4 + BytesGetUInt16(bytes, 2);
  ASSERT_LT(second, bytes.size());
  // The comment follows as a separate record with id 0x0894 that names its name by text.
  EXPECT_EQ(BytesGetUInt16(bytes, static_cast<int64_t>(second)), 0x0894);
  const plat::TBytes body(bytes.begin() + static_cast<int64_t>(second) + 4, bytes.end());
  auto cmt = TNameCmtRecord::Create(body);
  EXPECT_EQ(Utf8(cmt->Name), "Rate");
  EXPECT_EQ(Utf8(cmt->Comment), "yearly");

  // A 300-character comment and a 256-character name both raise core error 156 when written.
  r->Comment = plat::UString(300, u'c');
  EXPECT_EQ(CoreErrorOf([&] { RoundTrip(*r); }), 156);
  TCollectingStream sink;
  EXPECT_EQ(CoreErrorOf([&] { Name(plat::UString(256, u'n'), -1)->SaveToStream(sink, nullptr, 0); }), 156);
}

TEST(NameRecord, DamagedBodiesAreInvalidFiles) {
  TFunctionCache cache;
  const std::vector<plat::TBytes> bodies = {
      {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                  // shorter than the fixed part
      {0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'},                    // name past the body
      {0, 0, 0, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0x1C, 0x17},             // formula past the body
      {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 'a', 0, 'x'},                 // text past the body
      {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'a'},                         // 16-bit name cut
  };
  // Each body breaks a different length field; the reader must raise message 4 or 15 instead of
  // reading past the end.
  for (const plat::TBytes& body : bodies) {
    const int32_t message = XlsMessageOf([&] { TNameRecord::LoadFromBiff8(nullptr, 0x18, body, cache); });
    EXPECT_TRUE(message == 4 || message == 15) << message;
  }
}

TEST(NameList, TextsThatAreNotNamesAreRefused) {
  TNameBook n;
  // Texts that read as an A1 or R1C1 reference or as a boolean, that start with a digit, or that
  // run to 255 characters are refused with message 55.
  for (const plat::UString& text : {plat::UString(u"A1"), plat::UString(u"R1C1"), plat::UString(u"true"),
                                    plat::UString(u"1abc"), plat::UString(255, u'a')})
    EXPECT_EQ(XlsMessageOf([&] { n.Add(text); }), 55) << Utf8(text);
  // A leading underscore, a leading backslash and a dot after the first character are accepted;
  // each text adds one name.
  for (const plat::UString& text : {plat::UString(u"_x"), plat::UString(u"\\path"), plat::UString(u"Total.2")})
    EXPECT_GE(n.Add(text), 0) << Utf8(text);
  EXPECT_EQ(n.book.NameList.Count(), 3);
  n.book.Tables.push_back(u"Sales");
  // A name with the same text as a table is refused with 57.
  EXPECT_EQ(XlsMessageOf([&] { n.Add(u"Sales"); }), 57);
  // A built-in name gets its bit and tells the workbook.
  const int32_t print = n.Add(plat::UString(1, u'\x06'), 1);
  EXPECT_TRUE(n.book.NameList[print]->OptionFlags & TNameRecord::kOptionBuiltIn);
  // Adding a built-in name counts one change in the workbook.
  EXPECT_EQ(n.book.BuiltInChanges, 1);
  // The same text and scope replace the name in place.
  EXPECT_EQ(n.Add(u"_X"), 0);
  EXPECT_EQ(n.book.NameList.Count(), 4);
}

TEST(NameList, SetNameRefusesATextTakenInItsScope) {
  TNameBook n;
  // aa to dd take indexes 0 to 3, all with the same scope.
  for (const char16_t* text : {u"aa", u"bb", u"cc", u"dd"}) n.Add(text);
  // Renaming index 3 to "BB" clashes, whatever the case, with "bb" at index 1: message 56.
  EXPECT_EQ(XlsMessageOf([&] {
              n.book.NameList.SetName(3, TXlsNamedRange::Create(u"BB", 0, 1, 1, 1, 1, 1, 0), n.formulas);
            }),
            56);
  try {
    n.book.NameList.SetName(3, TXlsNamedRange::Create(u"BB", 0, 1, 1, 1, 1, 1, 0), n.formulas);
  } catch (const EDudoZovDirIvevideException& e) {
    // The message counts positions from 1: the clash at index 1 is "2" and the target index 3 is
    // "4". Nothing is checked if no exception is thrown.
    EXPECT_NE(Utf8(e.Message()).find("index \"2\" and you are trying to define it again at index \"4\""),
              std::string::npos)
        << Utf8(e.Message());
  }
  // Index 4 is one past the last name: message 31.
  EXPECT_EQ(XlsMessageOf([&] {
              n.book.NameList.SetName(4, TXlsNamedRange::Create(u"ee", 0, 1, 1, 1, 1, 1, 0), n.formulas);
            }),
            31);
  // With scope 2 the text no longer clashes. The lookups show that TXlsNamedRange scopes count
  // sheets from 1 with 0 global: the renamed name is found as local to 0-based sheet 1, and "bb"
  // at index 1 stays global.
  n.book.NameList.SetName(3, TXlsNamedRange::Create(u"BB", 2, 1, 1, 1, 1, 1, 0), n.formulas);
  EXPECT_EQ(n.book.NameList.GetNameIndex(1, u"bb"), 3);
  EXPECT_EQ(n.book.NameList.GetNameIndex(-1, u"bb"), 1);
}

TEST(NameCache, LocalNamesComeBeforeGlobalOnesOfTheirSheet) {
  TNameTestBook book({u"Sheet1", u"Sheet2"});
  book.NameList.Add(Name(u"data", -1));
  book.NameList.Add(Name(u"Data", 0));
  // GetNameIndex takes a 0-based sheet, -1 for global, and ignores case: the local "Data" at index
  // 1 is found.
  EXPECT_EQ(book.NameList.GetNameIndex(0, u"DATA"), 1);
  // FindNameForFormula counts sheets from 1: sheet 1 finds the local "Data"; sheet 2 has no local
  // one, so the global name is found only when the last argument allows it.
  EXPECT_EQ(book.NameList.FindNameForFormula(u"DATA", 1, true), 1);
  EXPECT_EQ(book.NameList.FindNameForFormula(u"DATA", 2, true), 0);
  EXPECT_EQ(book.NameList.FindNameForFormula(u"DATA", 2, false), -1);
  // ContainsName ignores both case and scope.
  EXPECT_TRUE(book.NameList.ContainsName(u"dAtA"));
  // Insertion in the middle leaves the positions to be rebuilt on the next lookup.
  book.NameList.Insert(0, Name(u"First", -1));
  EXPECT_FALSE(book.NameList.Cache.IndexesValid);
  // After the insert the local "Data" sits at index 2; the lookup rebuilds the positions, one
  // entry per name.
  EXPECT_EQ(book.NameList.GetNameIndex(0, u"data"), 2);
  EXPECT_TRUE(book.NameList.Cache.IndexesValid);
  EXPECT_EQ(book.NameList.Cache.Count(), 3);
}

// Built-in names are one control character each, which collation ignores:
// the print area and the print titles of one sheet are still two names.
TEST(NameCache, BuiltInNamesOfOneSheetStayApart) {
  TNameTestBook book({u"Sheet1", u"Sheet2", u"Sheet3"});
  book.NameList.Add(Name(u"data", 2));
  book.NameList.Add(Name(plat::UString(1, u'\x06'), 2));
  book.NameList.Add(Name(plat::UString(1, u'\x07'), 2));
  EXPECT_EQ(book.NameList.GetNameIndex(2, plat::UString(1, u'\x06')), 1);
  EXPECT_EQ(book.NameList.GetNameIndex(2, plat::UString(1, u'\x07')), 2);
  EXPECT_EQ(book.NameList.GetNameIndex(2, u"DATA"), 0);
  // No name with code 13 exists on sheet 2, so the lookup gives -1.
  EXPECT_EQ(book.NameList.GetNameIndex(2, plat::UString(1, u'\x0D')), -1);
  auto titles = Name(plat::UString(1, u'\x07'), 2);
  bool added = true;
  // AddIfNew finds the existing titles name of sheet 2 and returns its index 2 with added set to
  // false.
  EXPECT_EQ(book.NameList.AddIfNew(titles, added), 2);
  EXPECT_FALSE(added);
}

TEST(NameList, DeletedSheetsTakeTheirUnusedNamesAlong) {
  TNameTestBook book({u"Sheet1", u"Sheet2", u"Sheet3"});
  TNameRecordList& names = book.NameList;
  // Positions are in the trailing comments; NameRef counts them from 1, so NameRef(2) is index 1.
  names.Add(Name(u"Rng", -1, Ref3d(book.Xti(0, 0), 0, 0)));      // 0
  names.Add(Name(u"Rng", 1, Ref3d(book.Xti(1, 1), 1, 1)));       // 1: used by a cell
  names.Add(Name(u"Gone", 1, Ref3d(book.Xti(1, 1), 2, 2)));      // 2: unused
  names.Add(Name(u"Later", 2, Ref3d(book.Xti(2, 2), 3, 3)));     // 3
  names.Add(Name(u"Inner", 1, Ref3d(book.Xti(1, 1), 4, 4)));     // 4: used by Outer only
  names.Add(Name(u"Outer", -1, NameRef(5)));                     // 5
  book.AddCell(0, NameRef(2));                             // Rng of Sheet2
  book.AddCell(2, NameRef(4));                             // Later
  book.AddCell(0, NameRef(6));                             // Outer

  // Deleting Sheet2 drops Gone, which nothing uses, so six names become five. The used local Rng
  // turns global as "ref?0_Rng"; Inner, used only through Outer, turns global too; Later moves
  // from sheet 2 to 1.
  book.DeleteSheet(1);
  ASSERT_EQ(names.Count(), 5);
  EXPECT_EQ(Utf8(names[1]->GetName()), "ref?0_Rng");
  EXPECT_EQ(names[1]->SheetIndex, -1);
  EXPECT_EQ(Utf8(names[2]->GetName()), "Later");
  EXPECT_EQ(names[2]->SheetIndex, 1);
  EXPECT_EQ(Utf8(names[3]->GetName()), "Inner");
  EXPECT_EQ(names[3]->SheetIndex, -1);
  // Formulas follow the shifted positions.
  std::vector<int32_t> used;
  // Each cell's first token is a name token. After the delete Rng keeps 2, Outer moves from 6 to 5
  // and Later from 4 to 3; the vector follows book.Cells' order.
  for (auto& [sheet, cell] : book.Cells) used.push_back(dynamic_cast<TNameToken*>(cell.Tokens->GetToken(0))->NameIndex);
  EXPECT_EQ(used, (std::vector<int32_t>{2, 5, 3}));
  // Outer's reference to Inner follows it from 5 to 4.
  EXPECT_EQ(dynamic_cast<TNameToken*>(names[4]->Formula->GetToken(0))->NameIndex, 4);
  EXPECT_EQ(names.GetNameIndex(-1, u"ref?0_rng"), 1);
  EXPECT_EQ(names.GetNameIndex(1, u"Later"), 2);
  // The reference to the deleted sheet reads as an error.
  EXPECT_EQ(Utf8(book.Text(*names[1]->Formula)), "'#REF!'!$B$2");
}

TEST(NameList, ANameInUseKeepsItsPlaceWithoutAFormula) {
  TNameTestBook book({u"Sheet1"});
  TNameRecordList& names = book.NameList;
  names.Add(Name(u"Used", -1, Ref3d(book.Xti(0, 0), 0, 0)));
  names.Add(Name(u"Free", -1, Ref3d(book.Xti(0, 0), 1, 0)));
  names.Add(Name(u"Last", -1, Ref3d(book.Xti(0, 0), 2, 0)));
  book.AddCell(0, NameRef(1));
  book.AddCell(0, NameRef(3));
  // A cell uses Used, so deleting it only drops its formula; it keeps index 0 and its text.
  names.DeleteName(0);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_FALSE(names[0]->HasFormula());
  EXPECT_EQ(Utf8(names[0]->GetName()), "Used");
  // Free has no users and is removed; the cell's NameRef(3) to Last becomes 2.
  names.DeleteName(1);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(dynamic_cast<TNameToken*>(book.Cells.rbegin()->second.Tokens->GetToken(0))->NameIndex, 2);
  EXPECT_EQ(Utf8(book.Text(*book.Cells.rbegin()->second.Tokens)), "Last");
  // Index 2 is past the end after the removal: 31.
  EXPECT_EQ(XlsMessageOf([&] { names.DeleteName(2); }), 31);

  // A name with no formula and no users goes with DeleteUnusedNames, while Used, without a formula
  // but referenced, stays, which leaves 2.
  names.Add(Name(u"Empty", -1));
  names.DeleteUnusedNames();
  EXPECT_EQ(names.Count(), 2);
}

TEST(NameList, CommentsAttachToTheFirstNameOfTheirTextWithoutOne) {
  TNameTestBook book({u"Sheet1", u"Sheet2"});
  book.NameList.Add(Name(u"Other", -1));
  book.NameList.Add(Name(u"Rate", 1));
  book.NameList.Add(Name(u"Rate", -1));
  TNameCmtRecord first, second, stray;
  first.Name = second.Name = u"RATE";
  first.Comment = u"one";
  second.Comment = u"two";
  stray.Name = u"nothing";
  stray.Comment = u"x";
  // Comments match names by text whatever the case, each going to the first such name that has no
  // comment yet: first goes to index 1 (local Rate), second to index 2 (global Rate). One with no
  // matching name, or a null one, changes nothing.
  book.NameList.AddComment(&first);
  book.NameList.AddComment(&second);
  book.NameList.AddComment(&stray);
  book.NameList.AddComment(nullptr);
  EXPECT_EQ(Utf8(book.NameList[1]->Comment), "one");
  EXPECT_EQ(Utf8(book.NameList[2]->Comment), "two");
  EXPECT_TRUE(book.NameList[0]->Comment.empty());
}

TEST(NameList, SheetCopiesTakeTheirLocalNames) {
  TNameTestBook book({u"Sheet1", u"Sheet2"});
  TNameRecordList& names = book.NameList;
  names.Add(Name(u"Local", 0, Ref3d(book.Xti(0, 0), 0, 0)));
  names.Add(Name(u"Other", 1, Ref3d(book.Xti(1, 1), 0, 0)));
  names.Add(TNameRecord::CreateMacroFunction(u"F", true));
  // The new sheet goes in at position 1 in both the sheet names and the references before names
  // are copied.
  book.Sheets.insert(book.Sheets.begin() + 1, u"Sheet1 (2)");
  book.Refs.InsertSheets(1, 1);
  TSheetInfo info;
  info.SourceSheet = 0;
  info.DestSheet = 1;
  info.SourceReferences = info.DestReferences = &book.Refs;
  info.SourceNames = info.DestNames = &names;
  // Copies from sheet 0 to 1: Local is appended at index 3, scoped to and pointing at the new
  // sheet; Other's scope moves from 1 to 2 to follow the insert; the macro function F is not
  // copied, so three names become four. The original Local still points at Sheet1.
  names.CopySheetNames(0, 1, true, info, 1);
  ASSERT_EQ(names.Count(), 4);
  EXPECT_EQ(names[1]->SheetIndex, 2);
  EXPECT_EQ(Utf8(names[3]->GetName()), "Local");
  EXPECT_EQ(names[3]->SheetIndex, 1);
  EXPECT_EQ(Utf8(book.Text(*names[3]->Formula)), "'Sheet1 (2)'!$A$1");
  EXPECT_EQ(Utf8(book.Text(*names[0]->Formula)), "Sheet1!$A$1");
  EXPECT_EQ(names.GetNameIndex(1, u"local"), 3);
}

TEST(DeletedRanges, ShiftCountsTheDeletedNamesUpToEachIndex) {
  TNameTestBook book({u"Sheet1"});
  // Covers the name indexes 0 to 4.
  TDeletedRanges deleted(5, &book.NameList, &book.Refs);
  EXPECT_FALSE(deleted.HasDeleted());
  // Added out of order; 9 lies outside the 5 indexes.
  deleted.AddDeleted(3);
  deleted.AddDeleted(1);
  deleted.AddDeleted(9);
  std::vector<int32_t> shift;
  for (int32_t i = 0; i < 5; ++i) shift.push_back(deleted.GetShift(i));
  // GetShift(i) counts the deleted indexes up to and including i: with 1 and 3 deleted, 0 gives 0,
  // 1 and 2 give 1, 3 and 4 give 2. The 9 shifts nothing in this range.
  EXPECT_EQ(shift, (std::vector<int32_t>{0, 1, 1, 2, 2}));
  EXPECT_TRUE(deleted.HasDeleted());
  EXPECT_TRUE(deleted.IsDeleted(3));
  EXPECT_FALSE(deleted.IsDeleted(2));
  // DeletedBefore counts only indexes below: 1 and 3 lie below 4, giving 2.
  EXPECT_EQ(deleted.DeletedBefore(4), 2);
  // Index 5 is past the indexes the table covers.
  EXPECT_THROW(deleted.GetShift(5), plat::ERangeError);
  EXPECT_FALSE(deleted.IsReferenced(0));
  // Referenced marks are kept apart from deleted ones.
  deleted.SetReferenced(0);
  EXPECT_TRUE(deleted.IsReferenced(0));
}
