// The reference entries formula texts ask for: "Sheet1", "'My sheet'",
// "Sheet1:Sheet3" and "[Book.xlsx]Sheet1" become indexes in the workbook's
// EXTERNSHEET table, made when missing.

#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/ApiCodes.h"
#include "engine/biff8/References.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellAddress.h"

namespace dzv {

namespace {

constexpr int32_t kInvalidCellError = 26;
constexpr int32_t kWorkbookItself = 0xFFFF;

// "First:Last" split at its colon; a lone name is both. More than one colon
// raises the invalid-cell error.
void SplitSheetRange(const plat::UString& range, plat::UString& first, plat::UString& last, bool& hasLast) {
  const size_t colon = range.find(u':');
  hasLast = colon != plat::UString::npos;
  if (!hasLast) {
    first = last = range;
    return;
  }
  if (range.find(u':', colon + 1) != plat::UString::npos) DzvRaiseCoreError(kInvalidCellError, {TVarRec(range)});
  first = range.substr(0, colon);
  last = range.substr(colon + 1);
}

bool AllDigits(const plat::UString& text) {
  if (text.empty()) return false;
  for (char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The entry of another file: "[n]" is the n-th linked file of the workbook
// (the form xlsx packages store), any other text a file name.
int32_t ExternalEntry(TReferences& references, const plat::UString& book, const plat::UString& first,
                             const plat::UString& last) {
  if (!AllDigits(book) || book.size() > 6) return references.GetExternalExternSheet(book, first, last);
  int32_t wanted = std::stoi(std::string(book.begin(), book.end()));
  for (int32_t i = 0; i < references.SupBooks.Count(); ++i) {
    if (!references.SupBooks[i]->IsExternalLink()) continue;
    if (--wanted == 0) return references.GetExternSheetByLinkIndex(i, last, first);
  }
  return -1;
}

}  // namespace

int32_t TDzvSpreadsheet::GetExternSheetForSheets(const plat::UString& sheets, bool, bool, bool noExternalRefs) {
  CheckModel();
  plat::UString book, range, first, last;
  bool hasLast = false;
  SplitBookAndSheets(sheets, book, range);
  SplitSheetRange(range, first, last, hasLast);
  TReferences& references = model_->Globals->References;
  if (!book.empty()) return noExternalRefs ? -1 : ExternalEntry(references, book, first, last);
  // A sheet the workbook lacks is a deleted one (#REF!); only a missing
  // second sheet of a range is refused.
  int32_t firstIndex = -1, lastIndex = -1;
  if (!model_->FindSheet(first, firstIndex)) firstIndex = TExternRef::kDeletedSheet;
  if (!hasLast) {
    lastIndex = firstIndex;
  } else if (!model_->FindSheet(last, lastIndex)) {
    DzvRaiseCoreError(kSheetNotFoundError, {TVarRec(last)});
  }
  return references.GetLocalExternSheetRange(model_->SheetCount(), firstIndex, lastIndex);
}

int32_t TDzvSpreadsheet::GetExternSheetForFile(const plat::UString& text, bool loading, bool macroSheet,
                                               bool noExternalRefs, bool& isLocal, int32_t& sheet) {
  CheckModel();
  isLocal = false;
  sheet = 0;
  plat::UString book, range;
  SplitBookAndSheets(text, book, range);
  if (book.empty()) {
    int32_t index = -1;
    if (range.find(u':') != plat::UString::npos || !model_->FindSheet(range, index)) return -1;
    isLocal = true;
    sheet = index + 1;
    return model_->Globals->References.GetLocalExternSheet(model_->SheetCount(), index);
  }
  return GetExternSheetForSheets(text, loading, macroSheet, noExternalRefs);
}

int32_t TDzvSpreadsheet::GetExternSheetForSheet(int32_t sheet) {
  CheckModel();
  TReferences& references = model_->Globals->References;
  const int32_t count = model_->SheetCount();
  if (sheet == kWorkbookItself) {
    references.EnsureLocalSupBook(count);
    return references.FindOrAddExternSheet(references.LocalSupBook, TExternRef::kNoSheet, TExternRef::kNoSheet);
  }
  CheckParameterRange(sheet, 1, count, DzvParam::ActiveSheet);
  return references.GetLocalExternSheet(count, sheet - 1);
}

}  // namespace dzv
