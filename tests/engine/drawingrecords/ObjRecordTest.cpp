// OBJ records: sub-records read and written back, their canonical order,
// the scroll bar rules, object formulas with their lengths and padding,
// picture formulas of controls, and damaged bodies.

#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ObjTestSupport.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv::obj_test {
namespace {

// Names a round-trip case for the trace, and gives the body and its expected written form in
// spaced hex.
struct TRoundTrip {
  const char* name;
  std::string body;
  std::string written;  // empty: the body itself
};

TEST(ObjRecord, BodiesAreWrittenBackAsTheyAreOrInTheirCanonicalForm) {
  // Cmo produces 22 bytes, the offset that later tests use for the first sub-record after it.
  const std::string cmo = Cmo(8, 3, 0x6011);
  // Cases cover the following: reserved ftCmo bytes are written as zeros; sub-record 0x0007 is
  // written before 0x0008 whatever the input order; unknown ids move ahead of ftCmo; a formula
  // with cce 3 and cbFmla 9 is padded to 10; bytes after list data or after an empty formula are
  // kept as read.
  const std::vector<TRoundTrip> cases = {
      {"only ftEnd with padding", "00000000 0000", ""},
      {"picture", cmo + "07000200ffff 080002000100 00000000", ""},
      {"reserved bytes of ftCmo", "15001200 08000300 1160 0102030405060708090a0b0c 00000000",
       cmo + "00000000"},
      {"out of order", "080002000100 00000000ab", ""},
      {"pio before cmo", "080002000100 " + cmo + "07000200ffff 00000000", cmo + "07000200ffff 080002000100 00000000"},
      {"unknown kind goes first", cmo + "77000200abcd 00000000", "77000200abcd " + cmo + "00000000"},
      {"list data keeps all after it",
       Cmo(18, 2, 0x0011) + "1300 0620 0000 0000 0000 0800 0000 0000 0800 0000 00000000 ffee", ""},
      {"macro without formula", cmo + "04000000 00000000", ""},
      {"cce 3 in cbFmla 10 keeps its padding", cmo + "04000a00 0300 00000000 1e0500 00 00000000", ""},
      {"cce 3 in cbFmla 9 gets padding", cmo + "04000900 0300 00000000 1e0500 00000000",
       cmo + "04000a00 0300 00000000 1e0500 00 00000000"},
      {"empty formula with trailing bytes", cmo + "04000800 0000 00000000 abcd 00000000", ""},
  };
  for (const TRoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TObjRecord> r = ReadObj(FromHex(c.body));
    // The expected hex goes through FromHex and ToHex so that its spacing is normalised before
    // comparing.
    EXPECT_EQ(ToHex(FromHex(c.written.empty() ? c.body : c.written)), ToHex(WriteObj(*r)));
  }
  // The out-of-order case: ftEnd and the byte after it stay last.
  std::unique_ptr<TObjRecord> r = ReadObj(FromHex("00000000ab 080002000100"));
  // Reading stops at ftEnd. The 0x0008 sub-record after it is not parsed, leaving one sub-record.
  EXPECT_EQ(1u, r->Subrecords.size());
}

TEST(ObjRecord, ListDataLengthWordFollowsItsOffset) {
  std::unique_ptr<TObjRecord> r =
      ReadObj(FromHex(Cmo(18, 2, 0x0011) + "1300 1b00 0000 0000 0000 0800 0000 0000 0800 0000"));
  const TBytes written = WriteObj(*r);
  // The 0x001b read from the input is replaced with a value computed from where the list data
  // starts, 22.
  EXPECT_EQ(0x2006, written[24] | written[25] << 8);  // 8220 - 22 = 8198
}

TEST(ObjRecord, ScrollBarValuesAreBroughtIntoRangeOnWriting) {
  struct Case {
    int iVal, iMin, iMax;
    int outVal, outMin, outMax;
  };
  // The cases are: min 0x8000 becomes 0; val 500 is limited to max 100; min 10 above max 3 raises
  // max to 10 and val 5 to 10; max 0x9000 and val 0x9000 both become 0x7FFF.
  for (const Case& c : {Case{0, 0x8000, 100, 0, 0, 100}, Case{500, 0, 100, 100, 0, 100}, Case{5, 10, 3, 10, 10, 10},
                        Case{0x9000, 0, 0x9000, 0x7FFF, 0, 0x7FFF}}) {
    char sbs[128];
    // Builds the scroll bar sub-record with val, min and max as little-endian words at offsets 8,
    // 10 and 12. The increment is 1 and the page is 0x000a.
    std::snprintf(sbs, sizeof sbs, "0c001400 00000000 %02x%02x %02x%02x %02x%02x 0100 0a00 0000 1000 0100",
                  c.iVal & 0xFF, c.iVal >> 8, c.iMin & 0xFF, c.iMin >> 8, c.iMax & 0xFF, c.iMax >> 8);
    std::unique_ptr<TObjRecord> r = ReadObj(FromHex(Cmo(17, 1, 0x11) + sbs + "00000000"));
    const TBytes w = WriteObj(*r);
    // Values are read at 22 plus the word's offset inside the scroll bar sub-record.
    EXPECT_EQ(c.outVal, w[22 + 8] | w[22 + 9] << 8) << c.iVal;
    EXPECT_EQ(c.outMin, w[22 + 10] | w[22 + 11] << 8) << c.iMin;
    EXPECT_EQ(c.outMax, w[22 + 12] | w[22 + 13] << 8) << c.iMax;
  }
  // A list box's page comes from its height.
  std::unique_ptr<TObjRecord> r = ReadObj(
      FromHex(Cmo(18, 1, 0x11) + "0c001400 00000000 0000 0000 0300 0100 0a00 0000 1000 0100 00000000"));
  TObjSaveData data;
  data.HasListBoxHeight = true;
  data.ListBoxHeight = 600;
  const TBytes w = WriteObj(*r, data);
  // With height 600, the page word read as 10 is written as 3.
  EXPECT_EQ(3, w[22 + 16] | w[22 + 17] << 8);
}

TEST(ObjRecord, CheckBoxStateAnd3D) {
  std::unique_ptr<TObjRecord> plain = ReadObj(FromHex(Cmo(11, 1, 0x11) + "00000000"));
  // Without check box data, the state reads as 2, setting a state is refused, and Is3D is true.
  EXPECT_EQ(2, plain->GetCheckBoxState());
  EXPECT_FALSE(plain->SetCheckBoxState(1));
  EXPECT_TRUE(plain->Is3D());

  std::unique_ptr<TObjRecord> box = ReadObj(
      FromHex(Cmo(11, 1, 0x11) + "0a000c00 000000000000000000000000 12000800 0000 0000 0000 0100 00000000"));
  EXPECT_EQ(0, box->GetCheckBoxState());
  EXPECT_TRUE(box->SetCheckBoxState(1));
  EXPECT_FALSE(box->SetCheckBoxState(1));
  EXPECT_EQ(1, box->GetCheckBoxState());
  // An out-of-range state of 7 counts as a change and reads back as 2.
  EXPECT_TRUE(box->SetCheckBoxState(7));
  EXPECT_EQ(2, box->GetCheckBoxState());
  EXPECT_FALSE(box->Is3D());
  box->Set3D(true);
  EXPECT_TRUE(box->Is3D());
}

TEST(ObjRecord, ASecondRawSubrecordOfAKindStaysAfterTheFirst) {
  // Check boxes as LibreOffice writes them: ftCbls where ftCblsData belongs.
  const std::string body = Cmo(11, 1, 0x11) + "0a000c00 000000000000000000000000 14000c00 0500 00000000 2400000200 00" +
                           "0a000800 0100000000000000 00000000";
  std::unique_ptr<TObjRecord> r = ReadObj(FromHex(body));
  EXPECT_EQ(ToHex(FromHex(body)), ToHex(WriteObj(*r)));
  // FindSubrecord returns the first of the two ftCbls sub-records.
  EXPECT_EQ(0, static_cast<TxObjSubrecord*>(r->FindSubrecord(ObjFt::Cbls))->GetWord(4));
  // A repeated formula sub-record is refused.
  EXPECT_THROW(ReadObj(FromHex(Cmo(11, 1, 0x11) + "04000000 04000000")), EDudoZovException);
}

TEST(ObjRecord, ObjectFormulasGiveTheirCellsAndRanges) {
  TFakeWorkbook book;
  // Name index 1 resolves to Sheet2!$E$1:$E$3, which the case with token 0x23 expects.
  book.Names[1] = {TCellAddress::CreateSheet(u"Sheet2", 1, 5, true, true),
                   TCellAddress::CreateSheet(u"Sheet2", 3, 5, true, true)};
  struct Case {
    const char* rgce;
    const char* range;
  } cases[] = {
      {"240000 0200", "$C$1"},          // tRef, absolute
      {"24 0400 02c0", "C5"},           // tRef, relative
      {"3a 0100 0200 0300", "Sheet2!$D$3"},
      {"3b 0000 0000 0200 0400 0400", "Sheet1!$E$1:$E$3"},
      {"25 0000 0200 0400 0400", "$E$1:$E$3"},
      {"23 0100 0000", "Sheet2!$E$1:$E$3"},
      {"3a 0900 0000 0000", ""},  // no such sheet
      {"1e 0500", ""},
  };
  for (const Case& c : cases) {
    const TBytes rgce = FromHex(c.rgce);
    TBytes body = FromHex(Cmo(11, 1, 0x11));
    // n covers the 6 fixed bytes and the rgce, and cbFmla rounds n up to even. For the 5-byte rgce
    // 240000 0200, n is 11, cb is 12, and one padding byte is added.
    const size_t n = 6 + rgce.size();
    const size_t cb = (n + 1) & ~size_t{1};
    for (uint8_t b : {0x14, 0x00, static_cast<int>(cb), 0x00, static_cast<int>(rgce.size()), 0, 0, 0, 0, 0})
      body.push_back(b);
    body.insert(body.end(), rgce.begin(), rgce.end());
    if (n % 2) body.push_back(0);
    for (int i = 0; i < 4; ++i) body.push_back(0);
    std::unique_ptr<TObjRecord> r = ReadObj(body);
    EXPECT_EQ(ToHex(body), ToHex(WriteObj(*r))) << c.rgce;
    EXPECT_EQ(c.range, RangeText(r->FindFormula(ObjFt::CblsFmla)->GetRange(&book))) << c.rgce;
  }
}

// A control's picture formula: a table token with its class, the control
// fields (position, size, a 2-byte key) and both control formulas.
std::string ControlBody() {
  // The layout is ftCmo, two 6-byte sub-records, then the picture formula, whose length word is
  // left 0 here. Inside it are the formula with the class, 14 trailing bytes, and two formulas of
  // 5 and 9 token bytes.
  return Cmo(8, 4, 0x2015) + "07000200 0200 08000200 3000" +
         "09000000 1200 0500 00000000 0200000000 03040000466f00" +  // class "Fo", padded
         "11223344 55667788 02000000 abcd" + "0c00 0500 00000000 2400000200 00" +
         "1000 0900 00000000 25 0000 0400 0200 0400 00" + "00000000";
}

TEST(ObjRecord, ControlPictureFormulaKeepsItsFieldsKeyAndFormulas) {
  TBytes body = FromHex(ControlBody());
  // Set the picture formula's length word from what follows it.
  const size_t at = 22 + 6 + 6;
  // The length counts everything from the sub-record's header to the final 4-byte ftEnd. For this
  // body that is 108 - 4 - 38 = 66, which fits in the low byte.
  const size_t length = body.size() - 4 - (at + 4);
  body[at + 2] = static_cast<uint8_t>(length);
  std::unique_ptr<TObjRecord> r = ReadObj(body);
  EXPECT_EQ(ToHex(body), ToHex(WriteObj(*r)));
  TPicFmlaObjSubrecord* pic = r->FindPicFormula();
  ASSERT_NE(nullptr, pic);
  EXPECT_TRUE(pic->Formula->IsSingleTableToken());
  EXPECT_EQ(ToHex(FromHex("1122334455667788 02000000 abcd")), ToHex(pic->Trailing));
  EXPECT_TRUE(r->IsControl());
  EXPECT_FALSE(r->IsEmbeddedObject());
  EXPECT_FALSE(r->IsLinkedPicture());
  TFakeWorkbook book;
  // The cell reference and the list range come from the two different formulas: $C$1, and
  // $C$1:$E$5.
  EXPECT_EQ("$C$1", RangeText(TCellAddressRange{pic->GetCellRef(&book), pic->GetCellRef(&book)}));
  EXPECT_EQ("$C$1:$E$5", RangeText(pic->GetRange(&book)));

  // Clearing the linked cell keeps the rest (its padding byte too); the
  // length word follows.
  r->ClearControlFormula(false);
  const TBytes cleared = WriteObj(*r);
  // Only the linked-cell formula shrinks, from 14 bytes to 10, so the length goes from 66 to 62.
  EXPECT_EQ(length - 14 + 10, static_cast<size_t>(cleared[at + 2] | cleared[at + 3] << 8));
  std::unique_ptr<TObjRecord> again = ReadObj(cleared);
  EXPECT_EQ(0, again->FindPicFormula()->GetLinkedCellTokens()->Count());
  EXPECT_EQ(1, again->FindPicFormula()->GetListFillTokens()->Count());
}

TEST(ObjRecord, NewPictureFormulasAreSized) {
  // Mended: a picture formula added to an object without one gets its
  // length word.
  std::unique_ptr<TObjRecord> r = ReadObj(FromHex(Cmo(8, 1, 0x6011) + "07000200ffff 080002000000 00000000"));
  std::vector<TTokenPtr> tokens;
  tokens.push_back(MakeToken<TRefToken>(0x44, 0, 2, true, true));
  r->SetFormula(ObjFt::PictFmla, std::make_unique<TParsedTokenList>(std::move(tokens)));
  const TBytes w = WriteObj(*r);
  std::unique_ptr<TObjRecord> back = ReadObj(w);
  EXPECT_EQ(ToHex(w), ToHex(WriteObj(*back)));
  EXPECT_TRUE(back->IsLinkedPicture());
  // The length counts only the sub-record's body, without its 4-byte header.
  EXPECT_EQ(2 + 12, back->FindPicFormula()->TotalSize() - 4);

  // A control made from its class name reads back as a control.
  auto control = ReadObj(FromHex(Cmo(8, 1, 0x2015) + "07000200 0200 08000200 3100 00000000"));
  control->AddControlPictFormula(u"Forms.CheckBox.1", nullptr, nullptr, nullptr);
  const TBytes cw = WriteObj(*control);
  std::unique_ptr<TObjRecord> controlBack = ReadObj(cw);
  EXPECT_EQ(ToHex(cw), ToHex(WriteObj(*controlBack)));
  EXPECT_TRUE(controlBack->IsControl());
  // A class name of 300 characters is refused.
  EXPECT_THROW(control->AddControlPictFormula(std::u16string(300, u'x'), nullptr, nullptr, nullptr),
               EDudoZovDirIvevideException);
}

TEST(ObjRecord, FormulasAreSetAndRemoved) {
  std::unique_ptr<TObjRecord> r = ReadObj(FromHex(Cmo(18, 1, 0x11) + "00000000"));
  std::vector<TTokenPtr> tokens;
  tokens.push_back(MakeToken<TAreaToken>(0x25, 0, 4, 2, 4, true, true, true, true));
  r->SetFormula(ObjFt::LbsData, std::make_unique<TParsedTokenList>(std::move(tokens)));
  // Setting the macro with null tokens still creates the sub-record, which is why removing it
  // below is checked.
  r->SetFormula(ObjFt::Macro, nullptr);
  ASSERT_NE(nullptr, r->FindListData());
  TFakeWorkbook book;
  EXPECT_EQ("$E$1:$E$3", RangeText(r->FindListData()->GetRange(&book)));
  // A bare formula goes; list data stays with an empty formula.
  r->RemoveFormula(ObjFt::Macro);
  EXPECT_EQ(nullptr, r->FindSubrecord(ObjFt::Macro));
  r->RemoveFormula(ObjFt::LbsData);
  // List data is not removed; only its formula is emptied.
  ASSERT_NE(nullptr, r->FindListData());
  EXPECT_TRUE(r->FindListData()->Formula->IsEmpty());
}

TEST(ObjRecord, LinkedCellsFollowInsertedRows) {
  std::unique_ptr<TObjRecord> r =
      ReadObj(FromHex(Cmo(11, 1, 0x11) + "14000c00 0500 00000000 2400000200 00 00000000"));
  TSheetInfo info;
  info.InsSheet = 0;
  info.SourceSheet = info.DestSheet = 0;
  // The same two-row range as in MsObjTest moves $C$1 to $C$3.
  r->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 1, 16383), 1, info, 0);
  TFakeWorkbook book;
  EXPECT_EQ("$C$3", RangeText(r->FindFormula(ObjFt::CblsFmla)->GetRange(&book)));
}

TEST(ObjRecord, DamagedBodiesEndInAnError) {
  const std::vector<std::string> bad = {
      Cmo(8, 1, 0) + "07000900ffff",               // cb past the end
      "1500",                                      // header cut
      Cmo(8, 1, 0) + "04000a00 0300 00000000",     // formula past the end
      Cmo(8, 1, 0) + "04000a00 0300 00000000 ff0000 00",  // unknown token
      Cmo(8, 1, 0x10) + "080002001000 09000400 0000 ffffff7f",  // key past the end
  };
  for (const std::string& b : bad) EXPECT_THROW(ReadObj(FromHex(b)), plat::Exception) << b;
  // Every cut of a control body fails cleanly or reads.
  const TBytes body = FromHex(ControlBody());
  // Every prefix of the control body must either read and write or throw a plat::Exception. Any
  // other exception or a crash fails the test.
  for (size_t n = 0; n < body.size(); ++n) {
    try {
      std::unique_ptr<TObjRecord> r = ReadObj(TBytes(body.begin(), body.begin() + static_cast<long>(n)));
      WriteObj(*r);
    } catch (const plat::Exception&) {
    }
  }
  // Random damage to real bodies: read and written, or refused, never worse.
  uint32_t seed = 80;
  // A fixed seed with this linear congruential step makes the damage the same on every run. The
  // shifts drop the low bits before the index and bit number are taken.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  std::vector<TBytes> sources = {body};
  for (int32_t i = 0; i < kObjTemplateCount; ++i) sources.push_back(ObjTemplateBody(static_cast<TObjTemplate>(i)));
  for (const TBytes& source : sources) {
    for (int n = 0; n < 200; ++n) {
      TBytes damaged = source;
      // Each damaged copy has three single-bit flips. A body that reads is written, read again and
      // written a second time.
      for (int k = 0; k < 3; ++k)
        damaged[(next() >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << ((next() >> 4) % 8));
      try {
        std::unique_ptr<TObjRecord> r = ReadObj(damaged);
        std::unique_ptr<TObjRecord> again = ReadObj(WriteObj(*r));
        WriteObj(*again);
      } catch (const plat::Exception&) {
      }
    }
  }
  // ftCmo is required by its accessors.
  EXPECT_THROW(ReadObj(FromHex("00000000"))->GetObjectId(), plat::Exception);
}

}  // namespace
}  // namespace dzv::obj_test
