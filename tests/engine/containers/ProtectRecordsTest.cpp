// Protection records, their holders, the protected-range FEAT record and the
// small settings records.

#include <gtest/gtest.h>

#include <cstring>

#include "../core/RecordTestHelpers.h"
#include "ContainerTestTools.h"
#include "engine/containers/PasswordHash.h"
#include "engine/containers/ProtectRecords.h"
#include "engine/containers/SettingsRecords.h"
#include "engine/core/SaveData.h"

namespace dzv {
namespace {
namespace protect_records_test {

using plat::TBytes;
using plat::UString;
using testing::XlsMessageOf;

// Returns 0 when f throws nothing, 1 for an EDudoZovException and 2 for any other exception; the
// cut-body loop only needs a nonzero result.
int32_t CoreErrorOf(auto&& f) {
  try {
    f();
  } catch (const EDudoZovException& e) {
    return 1;
  } catch (...) {
    return 2;
  }
  return 0;
}

// Turns tracing on and records each traced error type; the handler captures this, so the listener
// must outlive the traced calls, and the destructor removes it.
struct TraceListener {
  std::vector<int32_t> Kinds;
  TraceListener() {
    DudoZovTrace::SetEnabled(true);
    DudoZovTrace::SetHandler([this](const TDudoZovErrorInfo& info) { Kinds.push_back(info.ErrorType); });
  }
  ~TraceListener() { DudoZovTrace::SetHandler(nullptr); }
};

TEST(ProtectRecords, SwitchesAndPasswords) {
  // A body value of 2 reads as not protected; SetProtected(true) rewrites the body to 1.
  TProtectRecord protect(TBytes{2, 0});
  EXPECT_FALSE(protect.GetProtected());
  protect.SetProtected(true);
  EXPECT_EQ(protect.Data, (TBytes{1, 0}));

  TPasswordRecord password;
  password.SetPassword(u"123456789012345");
  EXPECT_EQ(password.GetVerifier(), CalcPasswordVerifier(u"123456789012345"));
  // A 16-character password is refused with message 53, and the verifier from the 15-character one
  // stays.
  EXPECT_EQ(XlsMessageOf([&] { password.SetPassword(u"1234567890123456"); }), 53);
  EXPECT_EQ(password.GetVerifier(), CalcPasswordVerifier(u"123456789012345"));
  // An empty password clears the verifier to 0.
  password.SetPassword(u"");
  EXPECT_EQ(password.GetVerifier(), 0);
  EXPECT_FALSE(password.HasPassword());

  auto hashed = TPasswordRecord::CreateWithHash(u"SHA-512", u"aGFzaA==", u"c2FsdA==", 100000);
  EXPECT_TRUE(hashed->HasPassword());
  EXPECT_FALSE(hashed->HasVerifier());
  // The clone keeps algorithm, hash, salt and spin count; setting a plain password on it then
  // drops the hash.
  auto copy = CloneRecordAs(*hashed, nullptr);
  EXPECT_EQ(copy->AlgorithmName, u"SHA-512");
  EXPECT_EQ(copy->HashValue, u"aGFzaA==");
  EXPECT_EQ(copy->SaltValue, u"c2FsdA==");
  EXPECT_EQ(copy->SpinCount, 100000);
  copy->SetPassword(u"x");
  EXPECT_FALSE(copy->HasHashValue());
}

TEST(ProtectRecords, APasswordHeldAsAHashIsReportedWhenSavedToXls) {
  TraceListener trace;
  TSheetProtection sheet;
  sheet.Protect = std::make_unique<TProtectRecord>(true);
  sheet.ObjProtect = std::make_unique<TObjProtectRecord>(false);
  sheet.Password = TPasswordRecord::CreateWithHash(u"SHA-512", u"aGFzaA==", u"c2FsdA==", 100000);
  TCollectingStream out;
  sheet.SaveToStream(out, nullptr);
  // PROTECT only: OBJPROTECT is off and the verifier is 0.
  EXPECT_EQ(out.Bytes, (TBytes{0x12, 0, 2, 0, 1, 0}));
  EXPECT_EQ(sheet.TotalSize(), 6);

  TWorkbookProtection workbook;
  workbook.Password = TPasswordRecord::CreateWithHash(u"SHA-512", u"aGFzaA==", u"c2FsdA==", 100000);
  TCollectingStream globals;
  workbook.SaveToStream(globals, nullptr);
  // The workbook still writes its password record, with a zero body, and each of the two holders
  // traces the lost hash once.
  EXPECT_EQ(globals.Bytes, (TBytes{0x13, 0, 2, 0, 0, 0}));
  EXPECT_EQ(trace.Kinds, (std::vector<int32_t>{TXlsPasswordHashNotSavedError::kType, TXlsPasswordHashNotSavedError::kType}));
}

TEST(ProtectRecords, HoldersWriteInTheirOrder) {
  TWorkbookProtection workbook;
  workbook.Prot4RevPass = std::make_unique<TProt4RevPassRecord>();
  workbook.Prot4RevPass->SetPassword(u"a");
  workbook.WindowProtect = std::make_unique<TWindowProtectRecord>(true);
  workbook.Password = TPasswordRecord::CreateWithVerifier(0x1234);
  TCollectingStream out;
  workbook.SaveToStream(out, nullptr);
  // The expected bytes fix the order of the workbook's records; TotalSize must match what is
  // actually written.
  EXPECT_EQ(out.Bytes, (TBytes{0x19, 0, 2, 0, 1, 0, 0x13, 0, 2, 0, 0x34, 0x12, 0xBC, 1, 2, 0, 0x88, 0xCE}));
  EXPECT_EQ(workbook.TotalSize(), static_cast<int32_t>(out.Bytes.size()));

  TSheetProtection chart;
  chart.Protect = std::make_unique<TProtectRecord>(true);
  chart.ScenProtect = std::make_unique<TScenProtectRecord>(false);
  chart.Password = TPasswordRecord::CreateWithVerifier(0xCE88);
  TCollectingStream chartOut;
  // The chart form writes 12 bytes against 18 for the sheet form, which also writes SCENPROTECT.
  chart.SaveToStreamForChart(chartOut, nullptr);
  EXPECT_EQ(chartOut.Bytes, (TBytes{0x12, 0, 2, 0, 1, 0, 0x13, 0, 2, 0, 0x88, 0xCE}));
  EXPECT_EQ(chart.TotalSizeForChart(), 12);
  TCollectingStream sheetOut;
  chart.SaveToStream(sheetOut, nullptr);
  EXPECT_EQ(chart.TotalSize(), static_cast<int32_t>(sheetOut.Bytes.size()));
  EXPECT_EQ(sheetOut.Bytes.size(), 18u);  // SCENPROTECT is written whenever present
}

TEST(ProtectRecords, SheetOptionsRoundTrip) {
  TSheetProtection sheet;
  TSheetProtectionOptions defaults = sheet.GetOptions();
  EXPECT_FALSE(defaults.Flags[0]);
  EXPECT_TRUE(defaults.Flags[1]);
  EXPECT_TRUE(defaults.Flags[2]);
  // By default only flags 1, 2, 11 and 15 are set.
  for (int i = 3; i < 16; ++i) EXPECT_EQ(defaults.Flags[i], i == 11 || i == 15) << i;

  TSheetProtectionOptions options;
  // True wherever i % 3 is not 1; SetOptions creates all four records, and GetOptions has to give
  // back the same 16 flags.
  for (int i = 0; i < 16; ++i) options.Flags[i] = (i % 3) != 1;
  sheet.SetOptions(options);
  ASSERT_TRUE(sheet.Protect && sheet.ScenProtect && sheet.ObjProtect && sheet.SheetProtect);
  const TSheetProtectionOptions back = sheet.GetOptions();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back.Flags[i], options.Flags[i]) << i;
  const TBytes& body = sheet.SheetProtect->Data;
  // The body is 23 bytes; the first 19 are fixed fields checked byte for byte.
  ASSERT_EQ(body.size(), 23u);
  EXPECT_EQ(TBytes(body.begin(), body.begin() + 19),
            (TBytes{0x67, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));

  EXPECT_EQ(TSheetProtectRecord().GetUInt16(19), 0x4400);
  // A short body is completed and its fixed fields rewritten.
  const TBytes shortBody = {0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 7, 2, 0, 5};
  auto loaded = CreateFeatHeaderRecord(shortBody);
  ASSERT_NE(dynamic_cast<TSheetProtectRecord*>(loaded.get()), nullptr);
  EXPECT_EQ(loaded->Data.size(), 23u);
  EXPECT_EQ(loaded->GetUInt16(0), 0x0867);
  EXPECT_EQ(loaded->Data[2], 9);
  EXPECT_EQ(loaded->Data[11], 0);
  EXPECT_EQ(loaded->Data[14], 1);
  EXPECT_EQ(loaded->GetUInt16(19), 0x4400);
  // With byte 12 changed from 2 to 3 the factory makes some other record, not a
  // TSheetProtectRecord.
  TBytes otherIsf = shortBody;
  otherIsf[12] = 3;
  EXPECT_EQ(dynamic_cast<TSheetProtectRecord*>(CreateFeatHeaderRecord(otherIsf).get()), nullptr);
}

// A named range with one small cell range, for tests where only the name matters.
TProtectedRange Range(const UString& name) {
  TProtectedRange range;
  range.Name = name;
  range.SetRanges(std::vector<TXlsCellRange>{TXlsCellRange::Create(0, 0, 1, 1)});
  return range;
}

TEST(ProtectRecords, ProtectedRangesRoundTripThroughFeat) {
  TProtectedRange range;
  range.Name = u"Budget área";
  // The second range reaches the last xlsx row and column; it is written clamped to the xls
  // limits, yet Ranges compares equal after loading.
  range.SetRanges(std::vector<TXlsCellRange>{TXlsCellRange::Create(1, 2, 10, 3),
                                             TXlsCellRange::Create(0, 0, 1048575, 16383)});
  range.SetPasswordHash(u"CE88");
  range.SecurityDescriptorBytes = {1, 2, 3, 4, 5};
  TCollectingStream out;
  SaveProtectedRange(out, range);
  // The size function counts the 4-byte record header, which the body then skips.
  ASSERT_EQ(static_cast<int32_t>(out.Bytes.size()), ProtectedRangeRecordSize(range));
  const TBytes body(out.Bytes.begin() + 4, out.Bytes.end());
  EXPECT_TRUE(IsProtectedRangeFeat(body));
  // The second range is written with the xls limits.
  EXPECT_EQ(TBytes(body.begin() + 35, body.begin() + 43), (TBytes{0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0}));
  TProtectedRange back;
  LoadProtectedRange(body, back);
  EXPECT_EQ(back.Name, range.Name);
  EXPECT_EQ(back.Ranges, range.Ranges);
  EXPECT_EQ(back.PasswordHash, u"CE88");
  EXPECT_EQ(back.SecurityDescriptorBytes, range.SecurityDescriptorBytes);

  // Cut bodies raise, never read past the data; no ranges is error 169.
  for (size_t n = 0; n < body.size() - 5; ++n) {
    TProtectedRange cut;
    EXPECT_NE(CoreErrorOf([&] { LoadProtectedRange(TBytes(body.begin(), body.begin() + n), cut); }), 0) << n;
  }
  TBytes none = body;
  // Zeroing bytes 19 and 20 leaves no ranges, which is refused with the null aRanges message.
  none[19] = none[20] = 0;
  TProtectedRange empty;
  EXPECT_EQ(testing::MessageOf([&] { LoadProtectedRange(none, empty); }), u"The parameter \"aRanges\" cannot be null.");

  TProtectedRange wide = Range(u"x");
  // A row of 70000 is refused with message 49 and a column of 300 with 50; neither refusal writes
  // any bytes.
  wide.SetRanges(std::vector<TXlsCellRange>{TXlsCellRange::Create(0, 0, 70000, 1)});
  TCollectingStream rejected;
  EXPECT_EQ(XlsMessageOf([&] { SaveProtectedRange(rejected, wide); }), 49);
  wide.SetRanges(std::vector<TXlsCellRange>{TXlsCellRange::Create(0, 0, 1, 300)});
  EXPECT_EQ(XlsMessageOf([&] { SaveProtectedRange(rejected, wide); }), 50);
  EXPECT_TRUE(rejected.Bytes.empty());
}

TEST(ProtectRecords, RangeListChecksNames) {
  TProtectedRangeList list;
  list.Add(Range(u"Area 1.a_b"));
  const std::pair<UString, UString> refused[] = {
      {u"", u"The parameter \"range.Name\" cannot be null."},
      {u"1abc", u"The range name \"1abc\" contains invalid characters."},
      {u"a-b", u"The range name \"a-b\" contains invalid characters."},
      {u"AREA 1.A_B", u"The range name \"AREA 1.A_B\" already exists."}};
  // Only the start of each message is compared; names are checked for a leading digit and
  // characters such as '-', and duplicates are found without regard to case.
  for (const auto& [name, message] : refused) {
    const UString got = testing::MessageOf([&] { list.Add(Range(name)); });
    EXPECT_EQ(got.substr(0, message.size()), message) << std::string(name.begin(), name.end());
  }
  EXPECT_EQ(list.GetCount(), 1);
  list.Add(Range(u"Second"));
  list.Delete(0);
  // Once the original is deleted, its lower-case form is accepted.
  list.Add(Range(u"area 1.a_b"));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(0).Name, u"Second");
  EXPECT_EQ(list.Clone()->GetItem(1).Name, u"area 1.a_b");
}

TEST(ProtectRecords, WriteAccessAndFileSharing) {
  TBytes body(112, 0x20);
  TWriteAccessRecord access(body);
  // The name is cut to 31 characters and the body stays 112 bytes; saved, it is 4 + 112 = 116
  // bytes.
  access.SetUserName(UString(40, u'n'));
  EXPECT_EQ(access.Data.size(), 112u);
  EXPECT_EQ(access.GetUserName(), UString(31, u'n'));
  TCollectingStream written;
  TSaveData save;
  access.SaveToStream(written, &save, 0);
  EXPECT_EQ(written.Bytes.size(), 116u);
  save.SaveOptions = 1;
  TCollectingStream omitted;
  // With SaveOptions 1 the record is not written at all.
  access.SaveToStream(omitted, &save, 0);
  EXPECT_TRUE(omitted.Bytes.empty());

  // With the last argument true the text is read as a hex verifier, 'abCD' giving 0xABCD, and
  // '12345' gives 0; with false the verifier is computed from the text.
  auto sharing = TFileSharingRecord::Create2(true, u"abCD", u"Ana", true);
  EXPECT_TRUE(sharing->GetReadOnlyRecommended());
  EXPECT_EQ(sharing->GetPasswordVerifier(), 0xABCD);
  EXPECT_EQ(sharing->GetUserName(), u"Ana");
  EXPECT_EQ(TFileSharingRecord::Create2(false, u"12345", u"", true)->GetPasswordVerifier(), 0);
  EXPECT_EQ(TFileSharingRecord::Create2(false, u"pw", u"", false)->GetPasswordVerifier(), CalcPasswordVerifier(u"pw"));

  TFileEncryption file;
  file.SetWriteProt(std::make_unique<TWriteProtRecord>());
  file.SetFileSharing(std::move(sharing));
  TCollectingStream first, rest;
  file.SaveFirstRecords(first, nullptr);
  file.SaveRecords(rest, nullptr);
  // SaveFirstRecords writes only the write-protect record, with an empty body; TotalSize covers
  // both calls together.
  EXPECT_EQ(first.Bytes, (TBytes{0x86, 0, 0, 0}));
  EXPECT_EQ(file.TotalSize(), static_cast<int32_t>(first.Bytes.size() + rest.Bytes.size()));
}

TEST(SettingsRecords, HeadersAndBodies) {
  TCollectingStream out;
  WriteBackupRecord(out, true);
  WriteHideObjRecord(out, 2);
  WriteDateModeRecord(out, true);
  WritePrecisionRecord(out, true);
  WriteRefreshAllRecord(out, false);
  WriteUsesElfsRecord(out, false);
  WriteCalcModeRecord(out, 0xFFFF);
  WriteCalcCountRecord(out, 100);
  WriteRefModeRecord(out, true);
  WriteIterationRecord(out, false);
  WriteDeltaRecord(out, 0.001);
  WriteSaveRecalcRecord(out, true);
  WriteGridSetRecord(out, true);
  TBytes delta(8);
  const double d = 0.001;
  // The delta body is the 8 raw bytes of the double, copied so the expectation matches this
  // machine's representation; with its 4-byte header that is the 12 of DeltaRecordSize.
  std::memcpy(delta.data(), &d, 8);
  TBytes want = {0x40, 0, 2, 0, 1, 0, 0x8D, 0, 2, 0, 2, 0, 0x22, 0, 2, 0, 1, 0,    0x0E, 0, 2, 0, 0, 0,
                 0xB7, 1, 2, 0, 0, 0, 0x60, 1, 2, 0, 0, 0, 0x0D, 0, 2, 0, 0xFF, 0xFF, 0x0C, 0, 2, 0, 100, 0,
                 0x0F, 0, 2, 0, 1, 0, 0x11, 0, 2, 0, 0, 0, 0x10, 0, 8, 0};
  want.insert(want.end(), delta.begin(), delta.end());
  want.insert(want.end(), {0x5F, 0, 2, 0, 1, 0, 0x82, 0, 2, 0, 1, 0});
  EXPECT_EQ(out.Bytes, want);
  EXPECT_EQ(DeltaRecordSize(), 12);
}

}  // namespace protect_records_test
}  // namespace
}  // namespace dzv
