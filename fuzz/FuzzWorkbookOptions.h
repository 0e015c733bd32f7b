/*
 * Opens every read path a loaded workbook has, so a fuzz target that opens a file goes past
 * loading and into the getters and savers. ReadEveryOption walks the sheets by index, makes each
 * one active and then runs ReadOptionSlots, so the sheet-level getters answer for that sheet;
 * SaveEveryWay is meant to run afterwards on the same book. Every call runs through Try, which is
 * the only place exceptions are filtered, and results are thrown away because only running the
 * code matters.
 */
#pragma once
// For the fuzz targets that open workbooks: every option slot of the workbook
// object read on every sheet (window, view, defaults and counts, print
// settings, protection, calculation and file options, the sheet list's
// per-sheet answers, protected ranges), then the workbook saved. An engine
// error ends one read, never the others; any other exception escapes.

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/PrintValues.h"
#include "engine/core/Protection.h"
#include "engine/formulas/HeaderAndFooter.h"
#include "platform/rtl/Stream.h"

namespace fuzz {

// Takes any callable and runs it once. Only dzv::EDudoZovException is caught, so an exception of
// any other type passes straight out of the lambda and out of the reading function that called
// Try.
template <typename Read>
void Try(Read&& read) {
  try {
    // Whatever read returns is ignored; the getters are called only for the code they run, never
    // for their values.
    read();
  } catch (const dzv::EDudoZovException&) {
  }
}

// The option slots of the active sheet and of the workbook.
inline void ReadOptionSlots(dzv::TDzvSpreadsheet& book) {
  // Each getter sits in its own Try, so a throw from one still lets all the ones after it run.
  // Putting several getters in one lambda would skip the rest of that lambda after the first
  // throw.
  Try([&] { book.GetLastSavedVersion(); });
  Try([&] { book.GetRelIdPrefixMode(); });
  Try([&] { book.GetIndexedColorsAsRgb(); });
  Try([&] { book.GetXlsxStrict(); });
  Try([&] { book.GetActiveFileName(); });
  Try([&] { book.GetIsTemplate(); });
  Try([&] { book.GetActiveSheetByName(); });
  Try([&] { book.GetWorksheetCount(); });
  Try([&] { book.GetActiveSheetName(); });
  Try([&] { book.GetActiveSheetCodeName(); });
  Try([&] { book.GetActiveSheetGuid(); });
  Try([&] { book.GetSheetVisible(); });
  Try([&] { book.GetSheetZoom(); });
  Try([&] { book.GetFirstSheetVisible(); });
  Try([&] { book.GetSheetTabColor(); });
  Try([&] { book.GetSheetView(); });
  Try([&] { book.GetSheetRightToLeft(); });
  Try([&] { book.GetShowGridLines(); });
  Try([&] { book.GetShowGridHeaders(); });
  Try([&] { book.GetShowFormulaText(); });
  Try([&] { book.GetGridLinesColor(); });
  Try([&] { book.GetHideZeroValues(); });
  Try([&] { book.GetActiveSheetKind(); });
  Try([&] { book.GetSheetWindowOptions(); });
  Try([&] { book.GetWorkbookWindowOptions(); });
  Try([&] { book.GetHPageBreakCount(); });
  Try([&] { book.GetVPageBreakCount(); });
  Try([&] { book.GetKeepEmptyStrings(); });
  Try([&] { book.GetAllowNewNamesInFormulas(); });
  Try([&] { book.GetFormatCount(); });
  Try([&] { book.GetFontCount(); });
  Try([&] { book.GetDefaultFont(); });
  Try([&] { book.GetDefaultFormatFont(); });
  Try([&] { book.GetConditionalFormatCount(); });
  Try([&] { book.GetStyleCount(); });
  Try([&] { book.GetCellMergedListCount(); });
  Try([&] { book.GetRowCount(); });
  Try([&] { book.GetColCountWithColumnFormats(); });
  Try([&] { book.GetLastFormattedColumn(); });
  Try([&] { book.GetColCount(); });
  Try([&] { book.GetDefaultRowHeight(); });
  Try([&] { book.GetDefaultRowHeightAutomatic(); });
  Try([&] { book.GetDefaultRowsHidden(); });
  Try([&] { book.GetDefaultColWidth(); });
  Try([&] { book.GetUsedPaletteColors(); });
  Try([&] { book.GetNamedRangeCount(); });
  Try([&] { book.GetPageHeader(); });
  Try([&] { book.GetPageFooter(); });
  Try([&] { book.GetPrintGridLines(); });
  Try([&] { book.GetPrintHeadings(); });
  Try([&] { book.GetPrintHCentered(); });
  Try([&] { book.GetPrintVCentered(); });
  Try([&] { book.GetPrintToFit(); });
  Try([&] { book.GetPrintCopies(); });
  Try([&] { book.GetPrintXResolution(); });
  Try([&] { book.GetPrintYResolution(); });
  Try([&] { book.GetPrintOptions(); });
  Try([&] { book.GetPrintLandscape(); });
  Try([&] { book.GetPrintScale(); });
  Try([&] { book.GetPageStart(); });
  Try([&] { book.GetPrintNumberHorizontalPages(); });
  Try([&] { book.GetPrintNumberVerticalPages(); });
  Try([&] { book.GetPrintPaperSize(); });
  Try([&] { book.GetPrintPaperDimensions(); });
  Try([&] { book.GetImageCount(); });
  Try([&] { book.GetObjectCount(); });
  Try([&] { book.GetDataValidationCount(); });
  Try([&] { book.GetHyperLinkCount(); });
  Try([&] { book.GetOutlineSummaryRowsBelow(); });
  Try([&] { book.GetOutlineSummaryColsRight(); });
  Try([&] { book.GetOutlineAutomaticStyles(); });
  Try([&] { book.IsWriteProtected(); });
  Try([&] { book.GetReadOnlyRecommended(); });
  Try([&] { book.HasWorkbookProtection(); });
  Try([&] { book.GetWorkbookProtectionOptions(); });
  Try([&] { book.HasSharedWorkbookProtection(); });
  Try([&] { book.GetSharedWorkbookProtectionOptions(); });
  Try([&] { book.HasSheetProtectionPassword(); });
  Try([&] { book.GetSheetProtectionOptions(); });
  Try([&] { book.GetWriteAccess(); });
  Try([&] { book.GetPreserveCreationDate(); });
  Try([&] { book.GetPreserveModifiedDate(); });
  Try([&] { book.IsActiveSheetChart(); });
  Try([&] { book.GetDates1904(); });
  Try([&] { book.GetWorkbookReferenceStyle(); });
  Try([&] { book.GetSaveExternalLinkValues(); });
  Try([&] { book.GetPrecisionAsDisplayed(); });
  Try([&] { book.GetMultithreadedRecalcThreads(); });
  Try([&] { book.GetForceFullCalculation(); });
  Try([&] { book.GetFullCalcOnLoadFromFile(); });
  Try([&] { book.GetFullRecalcOnLoadMode(); });
  Try([&] { book.GetCalcIterate(); });
  Try([&] { book.GetCalcMaxIterations(); });
  Try([&] { book.GetCalcMaxChange(); });
  Try([&] { book.GetAutoCompressPictures(); });
  Try([&] { book.GetCheckCompatibility(); });
  Try([&] { book.GetCompatibilityCheckRequested(); });
  Try([&] { book.GetBackupFile(); });
  Try([&] { book.GetCalcMode(); });
  Try([&] { book.GetRecalcMode(); });
  Try([&] { book.GetRecalcVersion(); });
  Try([&] { book.GetRecalcNeeded(); });
  Try([&] { book.IsRecalculating(); });
  Try([&] { book.GetLinkedFileCount(); });
  Try([&] { book.GetOpenedFileFormat(); });
  Try([&] { book.GetRowColSizeFactor1(); });
  Try([&] { book.GetRowColSizeFactor2(); });
  Try([&] { book.GetRenderFactor(); });
  Try([&] { book.GetAutofitRowHeightFactor(); });
  Try([&] { book.GetRenderOption(); });
  Try([&] { book.GetRowHeadingSize(); });
  Try([&] { book.GetColumnHeadingSize(); });
  Try([&] { book.GetScreenScaling(); });
  Try([&] { book.GetTableStyleCount(); });
  Try([&] { book.GetTableCount(); });
  Try([&] { book.GetSheetTableCount(); });
  Try([&] { book.GetCustomDataStorageCount(); });
  Try([&] { book.GetSheetObjectCount(); });
  Try([&] { book.GetProtectedRangeCount(); });
  Try([&] { book.HasKeepRowsTogether(); });
  Try([&] { book.HasKeepColsTogether(); });
  Try([&] { book.GetPaletteColorCount(); });
  Try([&] { book.GetThemeCopy(); });
  Try([&] { book.GetTheme(); });
  Try([&] { book.GetCommentRowCount(); });
  // Protected ranges are read by 1-based index, up to and including the count. The count is asked
  // again on every pass, and a throw at any index ends the loop for the indices after it.
  Try([&] {
    for (int32_t i = 1; i <= book.GetProtectedRangeCount(); ++i) book.GetProtectedRange(i);
  });
  // Getters that fill an output argument get a freshly constructed local object, which is dropped
  // when the lambda ends.
  Try([&] {
    dzv::THeaderAndFooter headerFooter;
    book.GetPageHeaderAndFooter(headerFooter);
  });
  Try([&] {
    dzv::TXlsMargins margins;
    book.GetPrintMargins(margins);
  });
  Try([&] {
    dzv::TPrinterDriverSettings settings;
    book.GetPrinterDriverSettings(settings);
  });
}

// Sheets are numbered from 1 to GetSheetCount(), and the count is read once before the loop. A
// count of zero or below reads nothing, and then no option slot is read either.
inline void ReadEveryOption(dzv::TDzvSpreadsheet& book) {
  const int32_t count = book.GetSheetCount();
  for (int32_t sheet = 1; sheet <= count; ++sheet) {
    // The sheet-list queries share one Try, so a throw from GetSheetName skips visibility,
    // selection and kind for that sheet only; the next sheet is still tried.
    Try([&] {
      plat::UString name;
      book.GetSheetName(sheet, name);
      book.GetSheetVisibility(sheet);
      book.GetSheetSelected(sheet);
      book.GetSheetKind(sheet);
    });
    // Activation and the slot reads share one Try. If SetActiveSheet throws, the slots are skipped
    // for that sheet instead of being read again against whichever sheet was active before.
    Try([&] {
      book.SetActiveSheet(sheet);
      ReadOptionSlots(book);
    });
  }
}

// Saved as xls and as the repeatable image.
inline void SaveEveryWay(dzv::TDzvSpreadsheet& book) {
  // Each save writes to its own memory stream inside its own Try. A failing xls save therefore
  // still lets the repeatable image be written, and neither output is kept.
  Try([&] {
    plat::TMemoryStream out;
    // The workbook is saved as Xls with a tab character and nullptr as the last two arguments; the
    // bytes written are discarded when out goes out of scope.
    book.SaveToStream(out, dzv::TFileFormats::Xls, u'\t', nullptr);
  });
  Try([&] {
    plat::TMemoryStream image;
    book.SaveRepeatable(image, 0);
  });
}

}  // namespace fuzz
