// Passwords of write reservation, workbook, shared-workbook and sheet
// protection, the protected ranges of the active sheet, and the hyperlink
// factory the engine registers at start-up. A password too long for the
// 16-bit verifier (message 53) is refused before anything changes.

#include "engine/api/ApiModules.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/PasswordHash.h"
#include "engine/core/EngineModule.h"
#include "engine/core/HyperLink.h"
#include "engine/drawing/HLinkFactory.h"

namespace dzv {

namespace {

// Decodes hyperlink bytes by building an HLINK record from them and reading its link. The password
// verifier is computed by CalcPasswordVerifier.
class THLinkFactoryImpl final : public THLinkFactory {
 public:
  void DecodeHyperLink(std::span<const uint8_t> bytes, THyperLink& link) override {
    link = THLinkRecord::CreateHLinkRecord(THLinkRecord::kId, bytes)->GetHyperLink();
  }
  uint16_t GetPasswordVerifier(const plat::UString& password) override { return CalcPasswordVerifier(password); }
};

// Raises when the password is longer than kMaxShortPasswordLength.
void CheckShortPassword(const plat::UString& password) { CheckPasswordLength(password, kMaxShortPasswordLength); }

// The record is made when missing and takes the password's verifier; a
// password too long changes nothing.
template <typename TRecord>
void StorePassword(std::unique_ptr<TRecord>& record, const plat::UString& password) {
  // The length is checked before the record is made, so a refused password leaves a missing record
  // missing.
  CheckShortPassword(password);
  if (!record) record = std::make_unique<TRecord>();
  record->SetPassword(password);
}

// Moves all four edges by delta: +1 turns the stored 0-based ranges into 1-based ones, and -1
// turns them back.
TXlsCellRange Shifted(TXlsCellRange range, int32_t delta) {
  range.Top += delta;
  range.Left += delta;
  range.Bottom += delta;
  range.Right += delta;
  return range;
}

// Works on a copy, so neither the stored item nor the caller's range is altered.
TProtectedRange WithRangesShifted(const TProtectedRange& source, int32_t delta) {
  TProtectedRange copy = source;
  for (TXlsCellRange& range : copy.Ranges) range = Shifted(range, delta);
  return copy;
}

}  // namespace

// Registers the factory at engine start and clears it with nullptr at stop.
TEngineModule HyperLinkFactoryModule{"hyperlink factory",
                                     [] { THLinkFactory::Register(std::make_unique<THLinkFactoryImpl>()); },
                                     [] { THLinkFactory::Register(nullptr); }};

void TDzvSpreadsheet::SetFileWriteReservation(const plat::UString& password, bool readOnlyRecommended,
                                              const plat::UString& userName) {
  TFileEncryption& file = SheetCheckedGlobals().FileEncryption;
  // An empty password removes both records, which ends the write reservation.
  if (password.empty()) {
    file.WriteProt.reset();
    file.FileSharing.reset();
    return;
  }
  // Both the length check and the creation of the sharing record happen before either stored
  // record is replaced.
  CheckShortPassword(password);
  auto sharing = TFileSharingRecord::Create2(readOnlyRecommended, password, userName, false);
  file.WriteProt = std::make_unique<TWriteProtRecord>();
  file.FileSharing = std::move(sharing);
}

// The password is stored before the options, so a password that is too long raises before the
// options change.
void TDzvSpreadsheet::SetWorkbookProtection(const plat::UString& password,
                                            const TWorkbookProtectionOptions& options) {
  StorePassword(SheetCheckedGlobals().WorkbookProtection.Password, password);
  SetWorkbookProtectionOptions(options);
}

void TDzvSpreadsheet::SetSharedWorkbookProtection(const plat::UString& password,
                                                  const TSharedWorkbookProtectionOptions& options) {
  StorePassword(SheetCheckedGlobals().WorkbookProtection.Prot4RevPass, password);
  SetSharedWorkbookProtectionOptions(options);
}

void TDzvSpreadsheet::SetSheetProtection(const plat::UString& password, const TSheetProtectionOptions& options) {
  TSheetProtection& protection = CheckedSheet().Protection;
  StorePassword(protection.Password, password);
  protection.SetOptions(options);
}

int32_t TDzvSpreadsheet::GetProtectedRangeCount() { return CheckedSheet().Protection.ProtectedRanges->GetCount(); }

TProtectedRange TDzvSpreadsheet::GetProtectedRange(int32_t index) {
  const TProtectedRangeList& ranges = *CheckedSheet().Protection.ProtectedRanges;
  // Indexes are 1-based: 0 or count + 1 raises.
  CheckParameterRange(index, 1, ranges.GetCount(), DzvParam::Index);
  return WithRangesShifted(ranges.GetItem(index - 1), 1);
}

void TDzvSpreadsheet::AddProtectedRange(const TProtectedRange& range) {
  // Takes 1-based ranges and stores them 0-based: rows 1 to 2 and columns 1 to 3 are kept as rows
  // 0 to 1 and columns 0 to 2.
  CheckedSheet().Protection.ProtectedRanges->Add(WithRangesShifted(range, -1));
}

void TDzvSpreadsheet::DeleteProtectedRange(int32_t index) {
  TProtectedRangeList& ranges = *CheckedSheet().Protection.ProtectedRanges;
  CheckParameterRange(index, 1, ranges.GetCount(), DzvParam::Index);
  // The same 1-based check as GetProtectedRange is applied before deleting.
  ranges.Delete(index - 1);
}

void TDzvSpreadsheet::ClearProtectedRanges() { CheckedSheet().Protection.ProtectedRanges->Clear(); }

}  // namespace dzv
