// The small records (window, print, option, outline, pane, object, code
// name), the palette, the record lists, the break list and the sheet list.

#include <gtest/gtest.h>

#include <cmath>

#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/XlsBoundSheets.h"
#include "legacyxls/XlsOtherRecords.h"
#include "legacyxls/XlsPalette.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {
namespace {

using kit::MessageOf;
using kit::Rec;

// Load builds a record through CreateRecordOfId and narrows it to T. A wrong id makes the cast
// fail, and the expectation then reports the id. Release drops the base pointer's hold, so the
// object is owned by the typed pointer alone and deleted once.
template <class T>
std::unique_ptr<T> Load(uint16_t id, const plat::TBytes& body) {
  std::unique_ptr<TBaseRecord> r = CreateRecordOfId(id, body);
  auto* t = dynamic_cast<T*>(r.get());
  EXPECT_NE(t, nullptr) << id;
  r.release();
  return std::unique_ptr<T>(t);
}

// Saved writes a copy of the record through the kit's save routine, so the bytes checked are what
// a writer produces, including corrections made on write, while the tested record keeps its own
// data.
plat::TBytes Saved(const TBaseRecord& r) {
  kit::Records records;
  records.push_back(TBaseRecord::CopyTo(&r));
  return kit::SaveRecords(records);
}

TEST(XlsSmallRecords, SclZoom) {
  // Each case gives a numerator, a denominator and the expected percent. 2/3 is 66.7 and rounds to
  // 67, a zero denominator yields 100, and halves go to the even neighbour: 12.5 gives 12, 37.5
  // gives 38 and 62.5 gives 62.
  struct Case {
    uint16_t Num, Den;
    int32_t Zoom;
  } cases[] = {{3, 4, 75}, {1, 3, 33}, {2, 3, 67}, {7, 0, 100}, {1, 8, 12}, {3, 8, 38}, {5, 8, 62}};
  for (const Case& c : cases) {
    // The body is two little-endian words, numerator then denominator, with zero high bytes.
    auto r = Load<TSCLRecord>(0x00A0, {static_cast<uint8_t>(c.Num), 0, static_cast<uint8_t>(c.Den), 0});
    EXPECT_EQ(r->Zoom(), c.Zoom) << c.Num << "/" << c.Den;
  }
  // Zoom is stored over a denominator of 100 and clamped. 500 becomes 400 (bytes 144, 1), and
  // SetZoom(5) below rises to 10.
  auto r = TSCLRecord::CreateFromData(500);
  EXPECT_EQ(r->Data, plat::TBytes({144, 1, 100, 0}));
  r->SetZoom(5);
  EXPECT_EQ(r->Data, plat::TBytes({10, 0, 100, 0}));
}

TEST(XlsSmallRecords, SetupWithoutValidPrinterValues) {
  plat::TBytes body(34);
  SetWord(body, 0, 9);    // paper
  SetWord(body, 2, 80);   // scale
  SetWord(body, 10, 4);   // no valid printer values
  SetWord(body, 12, 600);
  SetWord(body, 14, 300);
  SetWord(body, 32, 3);
  // With the option bit 4 set, the getters ignore the stored values and return defaults: paper 0,
  // scale 100, resolutions 100 and copies 1.
  auto r = Load<TSetupRecord>(0x00A1, body);
  EXPECT_EQ(r->PrintPaperSize(), 0);
  EXPECT_EQ(r->Scale(), 100);
  EXPECT_EQ(r->PrintXResolution(), 100);
  EXPECT_EQ(r->PrintYResolution(), 100);
  EXPECT_EQ(r->PrintCopies(), 1);
  // SetScale clears bit 4, so the stored paper 9, copies 3 and X resolution 600 read back as
  // written.
  r->SetScale(90);
  EXPECT_EQ(r->PrintOptions() & 4, 0);
  EXPECT_EQ(r->Scale(), 90);
  EXPECT_EQ(r->PrintPaperSize(), 9);
  EXPECT_EQ(r->PrintCopies(), 3);
  EXPECT_EQ(r->PrintXResolution(), 600);
  // Only some option bits are kept: 0x0A02 reads back as 0x0002.
  r->SetPrintOptions(0x0A02);
  EXPECT_EQ(r->PrintOptions(), 0x0002);
  r->SetHeaderMargin(0.75);
  // Value returns a whole TSetupRec snapshot; edits to it take effect only through SetValue.
  TSetupRec v = r->Value();
  EXPECT_EQ(v.HeaderMargin, 0.75);
  v.FitWidth = 2;
  r->SetValue(v);
  EXPECT_EQ(r->FitWidth(), 2);
  // SetValue accepted the 34-byte body above but throws on this 36-byte one.
  auto shortOne = Load<TSetupRecord>(0x00A1, plat::TBytes(36));
  EXPECT_EQ(MessageOf([&] { shortOne->SetValue(v); }), "Error in Setup Record (XlsBaseRecords)");
}

TEST(XlsSmallRecords, CorrectionsOnWrite) {
  plat::TBytes window(18);
  SetWord(window, 6, 300);
  auto w1 = Load<TWindow1Record>(0x003D, window);
  // On save, the word at offset 4 becomes 1 where the body read holds 0.
  plat::TBytes expected = window;
  SetWord(expected, 4, 1);
  EXPECT_EQ(Saved(*w1), Rec(0x003D, expected));
  EXPECT_EQ(w1->Data, window);  // what is kept in memory stays as read
  // Setting the active sheet leaves the first visible tab at 0 and puts 1 in the word at offset
  // 14.
  w1->SetActiveSheet(3);
  EXPECT_EQ(w1->ActiveSheet(), 3);
  EXPECT_EQ(w1->FirstSheetVisible(), 0);
  EXPECT_EQ(GetWord(w1->Data, 14), 1);

  // A width of 300 is read unchanged but written as 255.
  auto defcol = Load<TDefColWidthRecord>(0x0055, {0x2C, 0x01});
  EXPECT_EQ(defcol->Width(), 300);
  EXPECT_EQ(Saved(*defcol), Rec(0x0055, {255, 0}));
}

TEST(XlsSmallRecords, Window2) {
  auto w2 = Load<TWindow2Record>(0x023E, plat::TBytes(18));
  // On a zeroed body, selecting sets both bits 0x0200 and 0x0400.
  w2->SetSelected(true);
  EXPECT_EQ(GetWord(w2->Data, 0), 0x0600);
  w2->SetShowGridLines(true);
  w2->SetIsFrozen(true);
  EXPECT_TRUE(w2->ShowGridLines() && w2->IsFrozen() && !w2->IsFrozenButNoSplit() && !w2->ShowGridHeaders());
  // Sheet zoom is clamped to 10..400 on write.
  w2->SetSheetZoom(1000);
  EXPECT_EQ(w2->SheetZoom(), 400);
  w2->SetSheetZoom(1);
  EXPECT_EQ(w2->SheetZoom(), 10);
  // The copy drops the 0x0400 bit and the selected state, keeps the other flags, and leaves the
  // source selected.
  auto copy = TBaseRecord::CopyTo(w2.get());
  auto* c = dynamic_cast<TWindow2Record*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->Selected());
  EXPECT_EQ(GetWord(c->Data, 0) & 0x0400, 0);
  EXPECT_TRUE(c->ShowGridLines());
  EXPECT_TRUE(w2->Selected());
}

TEST(XlsSmallRecords, FlagRecords) {
  // Only the exact value 1 counts as 1904 dates; 2 reads false.
  EXPECT_TRUE(Load<T1904Record>(0x0022, {1, 0})->Is1904());
  EXPECT_FALSE(Load<T1904Record>(0x0022, {2, 0})->Is1904());
  // The ref mode and precision flags are inverted: 0 means R1C1 and 0 means precision as
  // displayed. Their setters write the same inverse encoding.
  EXPECT_FALSE(Load<TRefModeRecord>(0x000F, {1, 0})->IsR1C1());
  EXPECT_TRUE(Load<TRefModeRecord>(0x000F, {0, 0})->IsR1C1());
  EXPECT_TRUE(Load<TPrecisionRecord>(0x000E, {0, 0})->PrecisionAsDisplayed());
  EXPECT_FALSE(Load<TPrecisionRecord>(0x000E, {1, 0})->PrecisionAsDisplayed());
  EXPECT_FALSE(Load<TBookBoolRecord>(0x00DA, {1, 0})->SaveExternalLinkValues());
  EXPECT_TRUE(Load<TPrintGridLinesRecord>(0x002B, {1, 0})->Value());
  EXPECT_TRUE(Load<TPrintCenteredRecord>(0x0084, {1, 0})->Centered());
  auto ref = Load<TRefModeRecord>(0x000F, {1, 0});
  ref->SetIsR1C1(true);
  EXPECT_EQ(ref->Data, plat::TBytes({0, 0}));
  auto prec = Load<TPrecisionRecord>(0x000E, {0, 0});
  prec->SetPrecisionAsDisplayed(false);
  EXPECT_EQ(prec->Data, plat::TBytes({1, 0}));
  auto ws = Load<TWsBoolRecord>(0x0081, {0xC1, 0x04});
  EXPECT_FALSE(ws->OutlineAutomaticStyles());
  EXPECT_TRUE(ws->OutlineSummaryRowsBelowDetail() && ws->OutlineSummaryColsRightOfDetail());
  // SetFitToPage adds bit 0x0100, so 0x04C1 becomes 0x05C1 with the other bits kept.
  ws->SetFitToPage(true);
  EXPECT_EQ(ws->Value(), 0x05C1);
  EXPECT_EQ(Load<TDefRowHeightRecord>(0x0225, {0, 0, 0xFF, 0})->Height(), 255);
  // The bytes 0x00, 0x09 are read little-endian as 0x0900.
  EXPECT_EQ(Load<TStandardWidthRecord>(0x0099, {0x00, 0x09})->Width(), 0x0900);
  EXPECT_EQ(Load<TAutoFilterInfoRecord>(0x009D, {3, 0})->DropDownCount(), 3);
}

TEST(XlsSmallRecords, MarginDimensionsPlsAndTexts) {
  auto margin = Load<TMarginRecord>(0x0026, plat::TBytes(8));
  margin->SetValue(1.25);
  EXPECT_EQ(margin->Value(), 1.25);
  // A 6-byte body cannot hold the 8-byte value, so writing and reading both throw, each with its
  // own message.
  auto bad = Load<TMarginRecord>(0x0027, plat::TBytes(6));
  EXPECT_EQ(MessageOf([&] { bad->SetValue(1); }), "Error in Margin Record (XlsBaseRecords)");
  EXPECT_EQ(MessageOf([&] { bad->Value(); }), "Error reading Excel records. File invalid");

  auto dim = Load<TDimensionsRecord>(0x0200, plat::TBytes(14));
  // LastRow 70000 exceeds 16 bits and still reads back whole from the 14-byte body.
  dim->SetDim({1, 70000, 2, 9, 0});
  EXPECT_EQ(dim->Dim().LastRow, 70000u);
  EXPECT_EQ(dim->Dim().LastCol, 9);

  // The body is the environment word followed by the raw printer bytes, so ten bytes give a size
  // of 12.
  auto pls = TPlsRecord::CreateFromData({7, {1, 2, 3}});
  EXPECT_EQ(pls->Data, plat::TBytes({7, 0, 1, 2, 3}));
  pls->SetPrinterData({8, plat::TBytes(10, 5)});
  EXPECT_EQ(pls->DataSize(), 12);
  EXPECT_EQ(pls->PrinterData().OperatingEnviroment, 8);
  EXPECT_EQ(pls->PrinterData().Data, plat::TBytes(10, 5));
  plat::TBytes expected = {8, 0};
  expected.insert(expected.end(), 10, 5);
  EXPECT_EQ(Saved(*pls), Rec(0x004D, expected));

  // An empty body reads as empty text. After SetText, byte 2 is 1 because Ω needs 16-bit
  // characters, so the size is a 3-byte prefix plus 2 × 9 bytes.
  auto header = Load<TPageHeaderRecord>(0x0014, {});
  EXPECT_EQ(header->Text(), u"");
  header->SetText(u"&CSeite Ω");
  EXPECT_EQ(header->Text(), u"&CSeite Ω");
  EXPECT_EQ(header->Data[2], 1);
  EXPECT_EQ(header->DataSize(), 3 + 2 * 9);
  // Count 2 with flag byte 0 means one byte per character.
  auto footer = Load<TPageFooterRecord>(0x0015, {2, 0, 0, 'o', 'k'});
  EXPECT_EQ(footer->Text(), u"ok");
  const TStringRecord result(0x0207, {2, 0, 0, 'h', 'i'});
  EXPECT_EQ(result.Value(), u"hi");
  // A string result record counts nothing toward totals.
  EXPECT_EQ(result.TotalSize(), 0);
}

TEST(XlsSmallRecords, ObjTxoCodeName) {
  // CmoId is filled only for this body. The next body has a different second word and two bytes
  // fewer, and it leaves CmoId at 0.
  auto comment = Load<TObjRecord>(0x005D, {0x15, 0, 0x12, 0, 0x19, 0, 1, 0});
  EXPECT_EQ(comment->ObjId, 0x15);
  EXPECT_EQ(comment->CmoId, 0x19);
  auto other = Load<TObjRecord>(0x005D, {0x07, 0, 0x02, 0, 0x19, 0});
  EXPECT_EQ(other->ObjId, 7);
  EXPECT_EQ(other->CmoId, 0);
  auto copy = TBaseRecord::CopyTo(comment.get());
  EXPECT_EQ(dynamic_cast<TObjRecord*>(copy.get())->CmoId, 0x19);

  auto txo = TTXORecord::CreateFromData();
  EXPECT_EQ(txo->DataSize(), 18);
  EXPECT_EQ(GetWord(txo->Data, 0), 0x0212);

  auto code = TCodeNameRecord::CreateNew(u"Tabelle1");
  // An 8-character name fits in 8-bit characters: 3 + 8 = 11. The 7 Cyrillic characters below need
  // 16 bits each: 3 + 14.
  EXPECT_EQ(code->DataSize(), 11);
  code->SetSheetName(u"Таблица");
  EXPECT_EQ(code->SheetName(), u"Таблица");
  EXPECT_EQ(code->DataSize(), 3 + 14);
}

TEST(XlsSmallRecords, GutsLevels) {
  auto guts = Load<TGutsRecord>(0x0080, plat::TBytes(8));
  // SetRowLevel(3) writes 65 and reads back as 4. SetColLevel(10) writes 113 and reads back as 8,
  // so 10 is limited. Zero writes and reads 0.
  guts->SetRowLevel(3);
  EXPECT_EQ(GetWord(guts->Data, 0), 65);
  EXPECT_EQ(guts->RowLevel(), 4);
  guts->SetColLevel(10);
  EXPECT_EQ(GetWord(guts->Data, 2), 113);
  EXPECT_EQ(guts->ColLevel(), 8);
  guts->SetRowLevel(0);
  EXPECT_EQ(GetWord(guts->Data, 0), 0);
  EXPECT_EQ(guts->RowLevel(), 0);
  // RecalcNeeded lives outside Data, yet the copy carries it.
  guts->RecalcNeeded = true;
  auto copy = TBaseRecord::CopyTo(guts.get());
  EXPECT_TRUE(dynamic_cast<TGutsRecord*>(copy.get())->RecalcNeeded);
  auto shortGuts = Load<TGutsRecord>(0x0080, plat::TBytes(6));
  // On a short body SetColLevel throws before writing, so the data stays unchanged.
  EXPECT_EQ(MessageOf([&] { shortGuts->SetColLevel(2); }), "Error reading Excel records. File invalid");
  EXPECT_EQ(shortGuts->Data, plat::TBytes(6));
}

TEST(XlsSmallRecords, PaneActivePane) {
  // EnsureSelectedVisible folds the active pane into one that exists. With no column split, 0 goes
  // to 2 and 1 goes to 3. With no row split, 0 goes to 1 and 2 goes to 3. With neither split, all
  // go to 3. An out-of-range 7 is left as is.
  struct Case {
    uint16_t Col, Row, Active, Expected;
  } cases[] = {{0, 2, 0, 2}, {0, 0, 0, 3}, {3, 2, 0, 0}, {3, 0, 0, 1}, {0, 2, 1, 3}, {4, 0, 1, 1},
               {4, 0, 2, 3}, {0, 5, 2, 2}, {0, 0, 3, 3}, {0, 0, 7, 7}};
  for (const Case& c : cases) {
    auto pane = Load<TPaneRecord>(0x0041, plat::TBytes(10));
    pane->SetColSplit(c.Col);
    pane->SetRowSplit(c.Row);
    pane->SetActivePane(c.Active);
    pane->EnsureSelectedVisible();
    EXPECT_EQ(pane->ActivePane(), c.Expected) << c.Col << " " << c.Row << " " << c.Active;
  }
}

TEST(XlsSmallRecords, Palette) {
  // Standard colours have 56 entries, so 56 is rejected.
  EXPECT_EQ(GetStandardPaletteColor(2), 0x000000FFu);
  EXPECT_EQ(GetStandardPaletteColor(16), 0x00FF9999u);
  EXPECT_EQ(MessageOf([] { GetStandardPaletteColor(56); }),
            "The index \"56\" of the property \"Palette index\" is not in the range 0-55");
  auto p = TPaletteRecord::CreateStandard();
  EXPECT_EQ(p->Count(), 56);
  // 226 bytes is a 2-byte count plus 56 four-byte entries.
  EXPECT_EQ(p->DataSize(), 226);
  p->SetColor(5, 0x00123456);
  EXPECT_EQ(p->GetColor(5), 0x00123456u);
  for (int32_t i = 0; i < 56; ++i)
    if (i != 5) {
      EXPECT_EQ(p->GetColor(i), GetStandardPaletteColor(i));
    }
  // A count of 2 then 4-byte entries; entry 1's bytes 4, 5, 6, 0 read as 0x00060504. Reading or
  // writing past the count throws, with different messages.
  auto few = Load<TPaletteRecord>(0x0092, {2, 0, 1, 2, 3, 0, 4, 5, 6, 0});
  EXPECT_EQ(few->GetColor(1), 0x00060504u);
  EXPECT_EQ(MessageOf([&] { few->GetColor(2); }),
            "The index \"2\" of the property \"Palette Color Index\" is not in the range 0-1");
  EXPECT_EQ(MessageOf([&] { few->SetColor(2, 0); }), "Too many entries for this kind of record (2 out of a maximum of 1)");
}

TEST(XlsSmallRecords, BreakList) {
  TBreakList list(1000);
  // The list starts at 1000. After adding entries of 100 and 50, AcumSize is 1100 and the 50-byte
  // entry is current.
  list.Add(0x3C, 100);
  list.Add(0x3C, 50);
  EXPECT_EQ(list.AcumSize(), 1100);
  EXPECT_EQ(list.CurrentId(), 0x3C);
  EXPECT_EQ(list.CurrentSize(), 50);
  // AddToZeroPos grows the accumulated size by 10 to 1110. IncCurrent then moves past the 50-byte
  // entry and adds 54, reaching 1164.
  list.AddToZeroPos(10);
  EXPECT_EQ(list.AcumSize(), 1110);
  list.IncCurrent();
  EXPECT_EQ(list.AcumSize(), 1164);
  // Once the entries are used up, CurrentSize throws; one more IncCurrent makes AcumSize and
  // CurrentId throw as well.
  EXPECT_EQ(MessageOf([&] { list.CurrentSize(); }), "DudoZov: Logical Error");
  list.IncCurrent();
  EXPECT_EQ(MessageOf([&] { list.AcumSize(); }), "DudoZov: Logical Error");
  EXPECT_EQ(MessageOf([&] { list.CurrentId(); }), "DudoZov: Logical Error");
}

TEST(XlsRecordLists, TotalsFollowEveryChange) {
  TBaseRecordList list;
  for (size_t n : {10, 20, 30}) list.Add(std::make_unique<TBaseRecord>(uint16_t{0x0862}, plat::TBytes(n)));
  // Each record counts its body plus 4: 14 + 24 + 34 = 72. Deleting the middle one leaves 48, and
  // replacing the first with a 4-byte body leaves 8 + 34 = 42.
  EXPECT_EQ(list.GetTotalSize(), 72);
  list.Delete(1);
  EXPECT_EQ(list.GetTotalSize(), 48);
  list.SetItem(0, std::make_unique<TBaseRecord>(uint16_t{0x0862}, plat::TBytes(4)));
  EXPECT_EQ(list.GetTotalSize(), 42);
  list.Insert(0, nullptr);  // empty items are skipped
  // A TIgnoreRecord adds nothing to the total.
  list.Add(std::make_unique<TIgnoreRecord>(uint16_t{0x00D7}, plat::TBytes(8)));
  EXPECT_EQ(list.GetTotalSize(), 42);
  TBaseRecordList copy;
  // CopyFrom copies all four items, the empty one included; a null source changes nothing.
  copy.CopyFrom(&list);
  copy.CopyFrom(nullptr);
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy.GetTotalSize(), 42);
  // Index 1 now holds the 4-byte record, so extracting it takes off 8.
  auto r = list.Extract(1);
  EXPECT_EQ(list.GetTotalSize(), 34);
  EXPECT_EQ(MessageOf([&] { list.Delete(7); }), "List index out of bounds (7)");
  list.Clear();
  EXPECT_EQ(list.GetTotalSize(), 0);

  // A sub list is saved where its place holder stands and counted by its owner.
  TBaseRecordList sub;
  sub.Add(std::make_unique<TBaseRecord>(uint16_t{0x0862}, plat::TBytes{1}));
  kit::Records records;
  records.push_back(std::make_unique<TBaseRecord>(uint16_t{0x0863}, plat::TBytes{2}));
  records.push_back(TSubListRecord::CreateAndAssign(&sub));
  records.push_back(std::make_unique<TBaseRecord>(uint16_t{0x0864}, plat::TBytes{3}));
  // The placeholder counts zero, but on save it writes the sub list's records at its own place.
  EXPECT_EQ(records[1]->TotalSize(), 0);
  EXPECT_EQ(kit::SaveRecords(records), kit::Cat({Rec(0x0863, {2}), Rec(0x0862, {1}), Rec(0x0864, {3})}));
  EXPECT_EQ(MessageOf([&] { TBaseRecord::CopyTo(records[1].get()); }),
            "A sub list place holder can't be copied (XlsBaseRecords)");
}

// Sheet builds a sheet record with the given option flags and name.
std::unique_ptr<TBoundSheetRecord> Sheet(const std::u16string& name, uint16_t flags = 0) {
  return TBoundSheetRecord::CreateNew(flags, name);
}

TEST(XlsSheetNames, UniqueNamesAndDuplicates) {
  TBoundSheetList sheets;
  sheets.Add(Sheet(u"Sheet1"));
  sheets.Add(Sheet(u"Sheet2"));
  // Adding compares names exactly, so only the exact duplicate below throws and the count stays 3.
  sheets.Add(Sheet(u"sheet1"));  // loading accepts names that differ in case
  EXPECT_EQ(MessageOf([&] { sheets.Add(Sheet(u"Sheet1")); }), "Sheet name already exists: Sheet1");
  EXPECT_EQ(sheets.BoundSheets().Count(), 3);

  TSheetNameList names;
  names.Add(u"Sheet1");
  names.Add(u"Sheet2");
  // A free base name is returned as is. Otherwise the first number whose name is not taken is
  // appended, skipping the existing Sheet1 and Sheet2.
  EXPECT_EQ(names.AddUniqueName(u"Sheet"), u"Sheet");
  EXPECT_EQ(names.AddUniqueName(u"Sheet"), u"Sheet3");
  EXPECT_EQ(names.AddUniqueName(u"Sheet"), u"Sheet4");
  // A new name never differs from another only in case.
  names.Add(u"DATA");
  EXPECT_EQ(names.AddUniqueName(u"Data"), u"Data1");
  // Renaming compares case-insensitively against other names but allows a sheet's own name in
  // another case.
  EXPECT_EQ(MessageOf([&] { names.Rename(u"Sheet1", u"data"); }), "Sheet name already exists: data");
  names.Rename(u"DATA", u"Data");  // its own name in another case
  names.Rename(u"Sheet1", u"Zeta");
  int32_t at = 0;
  EXPECT_TRUE(names.FindFullString(u"Zeta", at));
  EXPECT_FALSE(names.FindFullString(u"Sheet1", at));
  EXPECT_TRUE(names.FindFullString(u"Data", at));

  // '/' becomes '_', ':' becomes '.', and '\\', '?', '[', ']' and '*' become '_'. Longer names are
  // cut to 31 characters.
  EXPECT_EQ(TSheetNameList::MakeValidSheetName(u"a/b:c"), u"a_b.c");
  EXPECT_EQ(TSheetNameList::MakeValidSheetName(u"x\\y?z[1]*"), u"x_y_z_1__");
  EXPECT_EQ(TSheetNameList::MakeValidSheetName(std::u16string(40, u'q')), std::u16string(31, u'q'));
}

TEST(XlsSheetNames, BoundSheetList) {
  TBoundSheetList sheets;
  sheets.Add(Sheet(u"Zeta"));
  sheets.Add(Sheet(u"Ωμέγα", 0x0003));
  sheets.Add(Sheet(u"Alpha", 0x0102));
  TBoundSheetRecordList& list = sheets.BoundSheets();
  EXPECT_EQ(list.GetSheetName(0), u"Zeta");
  EXPECT_EQ(list.GetSheetVisible(1), TXlsSheetVisible::sv_Visible);
  EXPECT_EQ(list.GetSheetVisible(2), TXlsSheetVisible::sv_VeryHidden);
  // Setting hidden turns 0x0102 into 0x0101: the high byte is kept and the low byte changes.
  list.SetSheetVisible(2, TXlsSheetVisible::sv_Hidden);
  EXPECT_EQ(list.Items(2)->OptionFlags(), 0x0101);
  EXPECT_EQ(list.Items(1)->Data[7], 1);  // 16-bit name
  const int64_t before = sheets.TotalSize();
  // An ASCII name clears the 16-bit flag and stores one byte per character, so the 5-character
  // name shrinks the total by 5. The range size is the 4-byte header, 8 fixed bytes and 5
  // characters.
  sheets.RenameSheet(1, u"Omega");
  EXPECT_EQ(list.GetSheetName(1), u"Omega");
  EXPECT_EQ(list.Items(1)->Data[7], 0);
  EXPECT_EQ(sheets.TotalSize(), before - 5);
  EXPECT_EQ(sheets.TotalRangeSize(1), 4 + 8 + 5);
  // A 256-character name throws and leaves the old name in place; a clash that differs only in
  // case is rejected.
  EXPECT_EQ(MessageOf([&] { sheets.RenameSheet(0, std::u16string(256, u'n')); }), "Invalid String record");
  EXPECT_EQ(list.GetSheetName(0), u"Zeta");
  EXPECT_EQ(MessageOf([&] { sheets.RenameSheet(0, u"ALPHA"); }), "Sheet name already exists: ALPHA");
  EXPECT_EQ(MessageOf([] { TBoundSheetRecord::CreateNew(0, std::u16string(256, u'n')); }), "Invalid String record");

  // Zeta is taken, so the inserted sheet becomes Zeta1. After the first Zeta is deleted, the same
  // insert keeps the plain name.
  sheets.InsertSheet(1, 0, u"Zeta");
  EXPECT_EQ(list.GetSheetName(1), u"Zeta1");
  sheets.DeleteSheet(0);
  EXPECT_EQ(list.Count(), 3);
  sheets.InsertSheet(3, 0, u"Zeta");
  EXPECT_EQ(list.GetSheetName(3), u"Zeta");
  int64_t sum = 0;
  for (int32_t i = 0; i < list.Count(); ++i) sum += list.Items(i)->TotalSize();
  EXPECT_EQ(sheets.TotalSize(), sum);
  EXPECT_EQ(MessageOf([&] { sheets.TotalRangeSize(4); }), "Sheet number \"4\" invalid. Must be between 0 and 3");
  // SetOffset writes a 32-bit value at offset 0.
  list.Items(0)->SetOffset(0x01020304);
  EXPECT_EQ(GetCardinal(list.Items(0)->Data, 0), 0x01020304u);
}

}  // namespace
}  // namespace legacyxls
