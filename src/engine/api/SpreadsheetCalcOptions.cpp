// The option slots of the workbook object over file sharing, protection
// switches, the calculation options and the recalculation, sizing and
// rendering settings kept on the object itself; and the cell reads of the
// formula evaluator.

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/ApiCodes.h"
#include "engine/api/UserDefinedFunction.h"
#include "engine/formulas/UnsupportedFormula.h"
#include "engine/api/WorkbookOwners.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FileProps.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/OleProperties.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/CalcState.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

constexpr int32_t kRecalcModeAfterOpen = 59;

// A missing record counts as off.
template <typename TRecord>
bool IsOn(const std::unique_ptr<TRecord>& record) {
  return record && record->GetProtected();
}

template <typename TRecord>
void SetSwitch(std::unique_ptr<TRecord>& record, bool value) {
  // The record is created even when the switch is being turned off, so setting false still leaves
  // a record behind.
  if (!record) record = std::make_unique<TRecord>();
  record->SetProtected(value);
}

}  // namespace

// ---- what protection asks ----

bool TDzvSpreadsheet::ReadOnlyRecommendedOfModel() const {
  // These model readers skip the active-sheet check, so callers that need the check make it first.
  const TFileSharingRecord* sharing = model_->Globals->FileEncryption.FileSharing.get();
  return sharing && sharing->GetReadOnlyRecommended();
}

bool TDzvSpreadsheet::WorkbookProtectedOfModel() const {
  // Workbook protection counts only when the password record holds a verifier.
  const TPasswordRecord* password = model_->Globals->WorkbookProtection.Password.get();
  return password && password->HasVerifier();
}

bool TDzvSpreadsheet::SharedWorkbookProtectedOfModel() const {
  const TProt4RevPassRecord* password = model_->Globals->WorkbookProtection.Prot4RevPass.get();
  return password && password->GetVerifier() != 0;
}

// ---- file sharing and protection ----

bool TDzvSpreadsheet::IsWriteProtected() {
  // Write protection needs both the write-protect record and the file-sharing record to be
  // present.
  const TFileEncryption& file = SheetCheckedGlobals().FileEncryption;
  return file.WriteProt && file.FileSharing;
}

bool TDzvSpreadsheet::GetReadOnlyRecommended() {
  // Checks the active sheet itself because ReadOnlyRecommendedOfModel does not.
  CheckActiveSheet();
  return ReadOnlyRecommendedOfModel();
}

void TDzvSpreadsheet::SetReadOnlyRecommended(bool value) {
  TFileEncryption& file = SheetCheckedGlobals().FileEncryption;
  // With no sharing record, one is made with empty texts; the flag is then set on it whether the
  // record is new or not.
  if (!file.FileSharing) file.FileSharing = TFileSharingRecord::Create2(value, plat::UString(), plat::UString(), false);
  file.FileSharing->SetReadOnlyRecommended(value);
}

bool TDzvSpreadsheet::HasWorkbookProtection() {
  const TWorkbookProtection& protection = SheetCheckedGlobals().WorkbookProtection;
  // Both a password verifier and at least one of the structure or window switches are needed; a
  // switch without a password reports false.
  return WorkbookProtectedOfModel() && (IsOn(protection.Protect) || IsOn(protection.WindowProtect));
}

TWorkbookProtectionOptions TDzvSpreadsheet::GetWorkbookProtectionOptions() {
  const TWorkbookProtection& protection = SheetCheckedGlobals().WorkbookProtection;
  return {IsOn(protection.WindowProtect), IsOn(protection.Protect)};
}

void TDzvSpreadsheet::SetWorkbookProtectionOptions(const TWorkbookProtectionOptions& value) {
  // Missing switch records are created on demand, even for false values.
  TWorkbookProtection& protection = SheetCheckedGlobals().WorkbookProtection;
  SetSwitch(protection.WindowProtect, value.LockWindows);
  SetSwitch(protection.Protect, value.LockStructure);
}

bool TDzvSpreadsheet::HasSharedWorkbookProtection() {
  const TWorkbookProtection& protection = SheetCheckedGlobals().WorkbookProtection;
  // As with workbook protection, the track-changes switch counts only together with a nonzero
  // verifier.
  return SharedWorkbookProtectedOfModel() && IsOn(protection.Prot4Rev);
}

TSharedWorkbookProtectionOptions TDzvSpreadsheet::GetSharedWorkbookProtectionOptions() {
  return {IsOn(SheetCheckedGlobals().WorkbookProtection.Prot4Rev)};
}

void TDzvSpreadsheet::SetSharedWorkbookProtectionOptions(const TSharedWorkbookProtectionOptions& value) {
  SetSwitch(SheetCheckedGlobals().WorkbookProtection.Prot4Rev, value.SharingWithTrackChanges);
}

bool TDzvSpreadsheet::HasSheetProtectionPassword() {
  // A sheet with no password record reports false.
  const TPasswordRecord* password = CheckedSheet().Protection.Password.get();
  return password && password->HasPassword();
}

TSheetProtectionOptions TDzvSpreadsheet::GetSheetProtectionOptions() { return CheckedSheet().Protection.GetOptions(); }

void TDzvSpreadsheet::SetSheetProtectionOptions(const TSheetProtectionOptions& value) {
  CheckedSheet().Protection.SetOptions(value);
}

plat::UString TDzvSpreadsheet::GetWriteAccess() {
  const TWriteAccessRecord* access = SheetCheckedGlobals().FileEncryption.WriteAccess.get();
  // With no write-access record the user name reads as empty.
  return access ? access->GetUserName() : plat::UString();
}

void TDzvSpreadsheet::SetWriteAccess(const plat::UString& value) {
  TWriteAccessRecord* access = SheetCheckedGlobals().FileEncryption.WriteAccess.get();
  // With no write-access record the name is silently dropped.
  if (access) access->SetUserName(value);
}

// ---- dates of the core document properties ----

// A saved file keeps a stored creation (modification) date only while its
// switch is on; otherwise it gets the time of saving.
bool TDzvSpreadsheet::GetPreserveCreationDate() {
  // With no core property set the date is not preserved; reading never creates the set.
  return fileProps_->CoreProps && fileProps_->CoreProps->CreatedSet;
}
// Setting builds the core set through CoreFileProps when it is missing.
void TDzvSpreadsheet::SetPreserveCreationDate(bool value) { CoreFileProps().CreatedSet = value; }
bool TDzvSpreadsheet::GetPreserveModifiedDate() {
  return fileProps_->CoreProps && fileProps_->CoreProps->ModifiedSet;
}
void TDzvSpreadsheet::SetPreserveModifiedDate(bool value) { CoreFileProps().ModifiedSet = value; }

// Read from the kept container each time; a property set that cannot be
// read answers empty texts.
plat::UString TDzvSpreadsheet::GetDocumentProperty(int32_t id) {
  // With no kept container every property reads as empty.
  if (keptContainer_.empty()) return {};
  // Ids from 0xFFFF on select the DocumentSummaryInformation set, and the id inside it is the
  // offset from 0xFFFF; for example, 0x10001 reads property 2 of that set, while 2 reads property
  // 2 of SummaryInformation.
  const bool documentSummary = id >= 0xFFFF;
  try {
    // The kept bytes are parsed again as an OLE2 compound file on every call; nothing from earlier
    // reads is kept.
    plat::TMemoryStream container(keptContainer_);
    TOle2File ole(container);
    if (!ole.SelectStream(documentSummary ? u"\x05" u"DocumentSummaryInformation" : u"\x05" u"SummaryInformation", true))
      return {};
    TOle2Properties properties;
    properties.Load(ole, documentSummary, 0);
    return properties.GetPropertyText(documentSummary ? id - 0xFFFF : id);
  } catch (const plat::Exception&) {
    return {};
  }
}

// The core set, built from the document properties when there is none.
TCoreFileProps& TDzvSpreadsheet::CoreFileProps() {
  // The core set is made once from the document properties and then kept, so later edits go to
  // that copy.
  if (!fileProps_->CoreProps) fileProps_->CoreProps = GetCoreFileProps(*owners_);
  return *fileProps_->CoreProps;
}

// ---- workbook switches and calculation options ----

bool TDzvSpreadsheet::GetDates1904() { return model_->Globals->Dates1904; }
void TDzvSpreadsheet::SetDates1904(bool value) { SheetCheckedGlobals().Dates1904 = value; }
// The stored flag is A1 or not, so reading always gives 0 or 1.
int32_t TDzvSpreadsheet::GetWorkbookReferenceStyle() { return SheetCheckedGlobals().CalcOptions.A1 ? 0 : 1; }
// Any value other than 0 selects R1C1; for example, setting 2 reads back as 1.
void TDzvSpreadsheet::SetWorkbookReferenceStyle(int32_t value) { SheetCheckedGlobals().CalcOptions.A1 = value == 0; }
bool TDzvSpreadsheet::GetSaveExternalLinkValues() { return SheetCheckedGlobals().GetSaveExternalLinkValues(); }
void TDzvSpreadsheet::SetSaveExternalLinkValues(bool value) {
  SheetCheckedGlobals().SetSaveExternalLinkValues(value);
}
bool TDzvSpreadsheet::GetPrecisionAsDisplayed() { return SheetCheckedGlobals().PrecisionAsDisplayed; }
void TDzvSpreadsheet::SetPrecisionAsDisplayed(bool value) { SheetCheckedGlobals().PrecisionAsDisplayed = value; }
int32_t TDzvSpreadsheet::GetMultithreadedRecalcThreads() { return SheetCheckedGlobals().GetCalcThreads(); }
void TDzvSpreadsheet::SetMultithreadedRecalcThreads(int32_t value) { SheetCheckedGlobals().SetCalcThreads(value); }
bool TDzvSpreadsheet::GetForceFullCalculation() { return SheetCheckedGlobals().GetForceFullCalculation(); }
void TDzvSpreadsheet::SetForceFullCalculation(bool value) { SheetCheckedGlobals().SetForceFullCalculation(value); }

int32_t TDzvSpreadsheet::GetFullRecalcOnLoadMode() {
  // Kept on the object's options rather than in the workbook globals, so it is not part of the
  // saved globals shown here.
  CheckActiveSheet();
  return options_.FullRecalcOnLoadMode;
}

void TDzvSpreadsheet::SetFullRecalcOnLoadMode(int32_t value) {
  CheckActiveSheet();
  options_.FullRecalcOnLoadMode = value;
}

bool TDzvSpreadsheet::GetCalcIterate() { return SheetCheckedGlobals().CalcOptions.Iterate; }
void TDzvSpreadsheet::SetCalcIterate(bool value) { SheetCheckedGlobals().CalcOptions.Iterate = value; }
int32_t TDzvSpreadsheet::GetCalcMaxIterations() { return SheetCheckedGlobals().CalcOptions.CalcCount; }
void TDzvSpreadsheet::SetCalcMaxIterations(int32_t value) { SheetCheckedGlobals().CalcOptions.CalcCount = value; }
double TDzvSpreadsheet::GetCalcMaxChange() { return SheetCheckedGlobals().CalcOptions.Delta; }
void TDzvSpreadsheet::SetCalcMaxChange(double value) { SheetCheckedGlobals().CalcOptions.Delta = value; }
bool TDzvSpreadsheet::GetAutoCompressPictures() { return SheetCheckedGlobals().GetAutoCompressPictures(); }
void TDzvSpreadsheet::SetAutoCompressPictures(bool value) { SheetCheckedGlobals().SetAutoCompressPictures(value); }
bool TDzvSpreadsheet::GetCheckCompatibility() { return SheetCheckedGlobals().GetCheckCompatibility(); }
void TDzvSpreadsheet::SetCheckCompatibility(bool value) { SheetCheckedGlobals().SetCheckCompatibility(value); }
bool TDzvSpreadsheet::GetCompatibilityCheckRequested() {
  CheckActiveSheet();
  return options_.CompatibilityCheckRequested;
}
// Only this setter touches the flag, and it only turns it on.
void TDzvSpreadsheet::RequestCompatibilityCheck() {
  CheckActiveSheet();
  options_.CompatibilityCheckRequested = true;
}
bool TDzvSpreadsheet::GetBackupFile() { return SheetCheckedGlobals().Backup; }
void TDzvSpreadsheet::SetBackupFile(bool value) { SheetCheckedGlobals().Backup = value; }
int32_t TDzvSpreadsheet::GetCalcMode() { return SheetCheckedGlobals().CalcOptions.CalcMode; }
void TDzvSpreadsheet::SetCalcMode(int32_t value) { SheetCheckedGlobals().CalcOptions.CalcMode = value; }

// ---- recalculation settings of the object ----

int32_t TDzvSpreadsheet::GetRecalcMode() { return recalcMode_; }

void TDzvSpreadsheet::SetRecalcMode(int32_t value) {
  // Error 59 is raised once the model has any sheet, so the mode can be set only before a workbook
  // is created or opened.
  if (model_->SheetCount() > 0) DzvRaiseCoreError(kRecalcModeAfterOpen);
  recalcMode_ = value;
}

int32_t TDzvSpreadsheet::GetRecalcVersion() { return recalcVersion_; }
void TDzvSpreadsheet::SetRecalcVersion(int32_t value) { recalcVersion_ = value; }

void TDzvSpreadsheet::SetRecalcNeeded(bool value) {
  recalcNeeded_ = value;
  // In the recalculate-on-every-change mode, marking the workbook as needing recalculation
  // recalculates it at once; clearing the flag never does.
  if (value && recalcMode_ == kRecalcModeOnEveryChange) Recalc(true);
}

int32_t TDzvSpreadsheet::GetLinkedFileCount() {
  const TReferences& references = SheetCheckedGlobals().References;
  // Starts from every SupBook and takes one off for the first local one found. For example, three
  // SupBooks with one local one give 2; a second local one would still count.
  int32_t count = references.SupBooks.Count();
  for (int32_t i = 0; i < references.SupBooks.Count(); ++i)
    if (references.SupBooks[i]->IsLocal()) {
      --count;
      break;
    }
  return count;
}

// ---- sizing and rendering ----

namespace {
// Factors outside (0, 2) are ignored.
void SetSizeFactor(double& factor, double value) {
  // For example, 1.5 is stored, while 0, 2 and -1 leave the factor as it was.
  if (value > 0 && value < 2) factor = value;
}
}  // namespace

double TDzvSpreadsheet::GetRowColSizeFactor1() { return options_.RowColSizeFactor1; }
void TDzvSpreadsheet::SetRowColSizeFactor1(double value) { SetSizeFactor(options_.RowColSizeFactor1, value); }
double TDzvSpreadsheet::GetRowColSizeFactor2() { return options_.RowColSizeFactor2; }
void TDzvSpreadsheet::SetRowColSizeFactor2(double value) { SetSizeFactor(options_.RowColSizeFactor2, value); }
double TDzvSpreadsheet::GetRenderFactor() { return options_.RenderFactor; }
void TDzvSpreadsheet::SetRenderFactor(double value) { options_.RenderFactor = value; }
double TDzvSpreadsheet::GetAutofitRowHeightFactor() { return options_.AutofitRowHeightFactor; }
void TDzvSpreadsheet::SetAutofitRowHeightFactor(double value) { options_.AutofitRowHeightFactor = value; }
int32_t TDzvSpreadsheet::GetRenderOption() { return options_.RenderOption; }
void TDzvSpreadsheet::SetRenderOption(int32_t value) { options_.RenderOption = value; }
double TDzvSpreadsheet::GetRowHeadingSize() { return options_.RowHeadingSize; }
void TDzvSpreadsheet::SetRowHeadingSize(double value) { options_.RowHeadingSize = value; }
double TDzvSpreadsheet::GetColumnHeadingSize() { return options_.ColumnHeadingSize; }
void TDzvSpreadsheet::SetColumnHeadingSize(double value) { options_.ColumnHeadingSize = value; }
int32_t TDzvSpreadsheet::GetScreenScaling() { return options_.ScreenScaling; }

void TDzvSpreadsheet::SetScreenScaling(int32_t value) {
  // Values outside 100 to 500 inclusive raise core error 5 and leave the scaling unchanged.
  CheckParameterRange(value, 100, 500, DzvParam::ScreenScaling);
  options_.ScreenScaling = value;
}

// The cache lives on the workbook globals, so every sheet of the model shares it.
TFunctionCache& TDzvSpreadsheet::GetFunctionCache() { return model_->Globals->FunctionCache; }

// ---- cells for calculation ----

int32_t TDzvSpreadsheet::GetSheetObjectCount() { return model_->SheetCount(); }

// A fresh snapshot of the three options is built on each call, so changes to them apply to the
// next cell read.
TFormulaCalcSettings TDzvSpreadsheet::CalcSettings() const {
  const TWorkbookGlobals& globals = *model_->Globals;
  TFormulaCalcSettings settings;
  settings.Dates1904 = globals.Dates1904;
  settings.Iterate = globals.CalcOptions.Iterate;
  settings.PrecisionAsDisplayed = globals.PrecisionAsDisplayed;
  return settings;
}

TCellValue TDzvSpreadsheet::GetCellValueForCalc(int32_t sheet, int32_t row, int32_t col, TCalcFlags flags,
                                                TCalcState& state, int32_t /*cellIndex*/) {
  // Sheet, row and column arrive 1-based; the model's sheet and the cell list take row and column
  // 0-based, but the sheet number is passed on unchanged.
  TCellList& cells = *model_->Sheet(sheet - 1).Cells;
  // Without a call chain, nothing is pushed for the read.
  if (!callChain_) return cells.GetCellValueForCalc(sheet, row - 1, col - 1, state, flags, CalcSettings());
  // The entry keeps the cell on the chain only for the length of the read.
  const TCallChainEntry entry(*this, sheet, row, col);
  return cells.GetCellValueForCalc(sheet, row - 1, col - 1, state, flags, CalcSettings());
}

// A verifying recalculation follows the chain of cells it reads, so that a
// circular reference can name it: each read is on the chain while it runs.
TDzvSpreadsheet::TCallChainEntry::TCallChainEntry(TDzvSpreadsheet& book, int32_t sheet, int32_t row, int32_t col)
    : chain_(book.callChain_) {
  // With no chain the entry does nothing, which lets callers always construct one.
  if (!chain_) return;
  // The address carries the active file name and the sheet's name, so a circular reference can be
  // reported across linked workbooks.
  chain_->Push(TCellAddressWithFileName{
      book.activeFileName_,
      TCellAddress::CreateSheet(book.model_->Globals->GetSheetName(sheet - 1), row, col, false, false)});
}

TDzvSpreadsheet::TCallChainEntry::~TCallChainEntry() {
  // The pop runs from the destructor, so a read that throws still leaves the chain as it found it;
  // the count check avoids popping an empty stack.
  if (chain_ && chain_->Count() > 0) chain_->Pop();
}

double TDzvSpreadsheet::GetCellNumberForCalc(int32_t sheet, int32_t row, int32_t col, TCalcFlags flags,
                                             TCalcState& state, int32_t& kind, int32_t& errorCode) {
  TCellValueKind cellKind = TCellValueKind::Empty;
  // Always constructs the entry, which does nothing when no chain is set.
  const TCallChainEntry entry(*this, sheet, row, col);
  const double number = model_->Sheet(sheet - 1).Cells->GetCellNumberForCalc(
      sheet, row - 1, col - 1, state, flags, CalcSettings(), cellKind, errorCode);
  // The cell list reports the kind of the cell read as an enum, handed back as its integer value;
  // errorCode is filled by the cell list directly.
  kind = static_cast<int32_t>(cellKind);
  return number;
}


}  // namespace dzv
