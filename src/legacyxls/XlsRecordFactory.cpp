// The factory's table: the record class of every id the engine knows. An id
// listed as Plain is kept as a plain record (its body written back as read)
// until its class is written; those with a class of their own are built
// here, the dropped ones as ignore records.

#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsBoundSheets.h"
#include "legacyxls/XlsChart.h"
#include "legacyxls/XlsColInfo.h"
#include "legacyxls/XlsFormatRecords.h"
#include "legacyxls/XlsFormulaRecords.h"
#include "legacyxls/XlsHyperlinks.h"
#include "legacyxls/XlsNameRecords.h"
#include "legacyxls/XlsNotes.h"
#include "legacyxls/XlsOtherRecords.h"
#include "legacyxls/XlsPageBreaks.h"
#include "legacyxls/XlsPalette.h"
#include "legacyxls/XlsRangeLists.h"
#include "legacyxls/XlsReferences.h"
#include "legacyxls/XlsRowColRecords.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsValueRecords.h"
#include "legacyxls/XlsWorkbookGlobals.h"

namespace legacyxls {

namespace {

// Builds a record of class T from the id and the bytes, moving the bytes in, so every class named
// in the table needs a constructor taking (uint16_t, TRecordBytes).
template <class T>
std::unique_ptr<TBaseRecord> Make(uint16_t aId, TRecordBytes aData) {
  return std::make_unique<T>(aId, std::move(aData));
}

using Plain = TBaseRecord;

}  // namespace

// Maps a record id to the class that parses and writes it, and returns the new record owned by the
// caller. Ids are matched exactly; any id not listed falls to the default and becomes a plain
// record whose body is written back unchanged, so unknown records still survive a load and save.
std::unique_ptr<TBaseRecord> CreateRecordOfId(uint16_t aId, TRecordBytes aData) {
  switch (aId) {
    case 0x0006: return Make<TFormulaRecord>(aId, std::move(aData));
    case 0x000A: return Make<Plain>(aId, std::move(aData));  // EOF
    case 0x000E: return Make<TPrecisionRecord>(aId, std::move(aData));
    case 0x000F: return Make<TRefModeRecord>(aId, std::move(aData));
    case 0x0014: return Make<TPageHeaderRecord>(aId, std::move(aData));
    case 0x0015: return Make<TPageFooterRecord>(aId, std::move(aData));
    case 0x0017: return Make<TExternSheetRecord>(aId, std::move(aData));
    case 0x0018: return Make<TNameRecord>(aId, std::move(aData));
    case 0x001A: return Make<TVPageBreakRecord>(aId, std::move(aData));
    case 0x001B: return Make<THPageBreakRecord>(aId, std::move(aData));
    case 0x001C: return Make<TNoteRecord>(aId, std::move(aData));  // NOTE
    case 0x0022: return Make<T1904Record>(aId, std::move(aData));
    case 0x0023: return Make<TExternNameRecord>(aId, std::move(aData));
    // The four margin ids share one class, and each record is built with its own id passed in, so
    // it can tell which of the four margins it holds.
    case 0x0026:
    case 0x0027:
    case 0x0028:
    case 0x0029: return Make<TMarginRecord>(aId, std::move(aData));
    case 0x002B: return Make<TPrintGridLinesRecord>(aId, std::move(aData));
    // An encrypted stream ends the load with ErrFileIsPasswordProtected instead of producing a
    // record, since none of the bodies that follow could be parsed.
    case 0x002F: RaiseXls(msg::ErrFileIsPasswordProtected);  // FILEPASS
    case 0x0031: return Make<TFontRecord>(aId, std::move(aData));
    // CONTINUE records are built like any other; readers such as TRangeValuesList::Load walk the
    // CONTINUE records after the record they extend to read data that overflowed it.
    case 0x003C: return Make<TContinueRecord>(aId, std::move(aData));
    case 0x003D: return Make<TWindow1Record>(aId, std::move(aData));
    case 0x0041: return Make<TPaneRecord>(aId, std::move(aData));
    case 0x004D: return Make<TPlsRecord>(aId, std::move(aData));
    case 0x0055: return Make<TDefColWidthRecord>(aId, std::move(aData));
    // External cell caches are built as ignore records, so they are dropped rather than written
    // back.
    case 0x0059:  // XCT
    case 0x005A:  // CRN
      return Make<TIgnoreRecord>(aId, std::move(aData));
    case 0x005D: return Make<TObjRecord>(aId, std::move(aData));
    case 0x0060: return Make<TTemplateRecord>(aId, std::move(aData));
    case 0x007D: return Make<TColInfoRecord>(aId, std::move(aData));
    case 0x0080: return Make<TGutsRecord>(aId, std::move(aData));
    case 0x0081: return Make<TWsBoolRecord>(aId, std::move(aData));
    // Both print-centring ids share one class, and the id passed in tells horizontal from
    // vertical.
    case 0x0083:
    case 0x0084: return Make<TPrintCenteredRecord>(aId, std::move(aData));
    case 0x0085: return Make<TBoundSheetRecord>(aId, std::move(aData));
    case 0x0092: return Make<TPaletteRecord>(aId, std::move(aData));
    case 0x0099: return Make<TStandardWidthRecord>(aId, std::move(aData));
    case 0x009D: return Make<TAutoFilterInfoRecord>(aId, std::move(aData));
    case 0x00A0: return Make<TSCLRecord>(aId, std::move(aData));
    case 0x00A1: return Make<TSetupRecord>(aId, std::move(aData));
    case 0x00BD: return Make<TMulRKRecord>(aId, std::move(aData));
    case 0x00BE: return Make<TMulBlankRecord>(aId, std::move(aData));
    case 0x00D3: return Make<TObProjRecord>(aId, std::move(aData));
    case 0x00D6: return Make<TRStringRecord>(aId, std::move(aData));
    case 0x00D7: return Make<TIgnoreRecord>(aId, std::move(aData));  // DBCELL
    case 0x00DA: return Make<TBookBoolRecord>(aId, std::move(aData));
    case 0x00E0: return Make<TXFRecord>(aId, std::move(aData));
    // The merged-cells record gets its own class; the worksheet's TMergedCells entry, whose kId is
    // also 0x00E5, then takes its ranges from it as First.
    case 0x00E5: return Make<TCellMergingRecord>(aId, std::move(aData));
    case 0x00EB: return Make<Plain>(aId, std::move(aData));  // MSODRAWINGGROUP
    case 0x00EC: return Make<Plain>(aId, std::move(aData));  // MSODRAWING
    case 0x00ED: return Make<TIgnoreRecord>(aId, std::move(aData));  // MSODRAWINGSELECTION
    case 0x00FC: return Make<TSSTRecord>(aId, std::move(aData));
    case 0x00FD: return Make<TLabelSSTRecord>(aId, std::move(aData));
    case 0x00FF: return Make<TIgnoreRecord>(aId, std::move(aData));  // EXTSST, written anew after the SST
    case 0x013D: return Make<TIgnoreRecord>(aId, std::move(aData));  // TABID
    case 0x01AE: return Make<TSupBookRecord>(aId, std::move(aData));
    // CONDFMT stays a plain record here because TCondFmt::LoadFromStream receives it as First and
    // reads the CF records after it itself.
    case 0x01B0: return Make<Plain>(aId, std::move(aData));  // CONDFMT
    // Each conditional format rule is parsed at once, so a rule whose formulas overrun its body
    // raises ErrExcelInvalid while it is being read.
    case 0x01B1: return Make<TCFRecord>(aId, std::move(aData));
    case 0x01B2: return Make<TDValRecord>(aId, std::move(aData));
    case 0x01B6: return Make<TTXORecord>(aId, std::move(aData));
    case 0x01B8: return Make<THLinkRecord>(aId, std::move(aData));
    case 0x01BA: return Make<TCodeNameRecord>(aId, std::move(aData));
    case 0x01C1: return Make<TIgnoreRecord>(aId, std::move(aData));  // RECALCID
    case 0x0200: return Make<TDimensionsRecord>(aId, std::move(aData));
    case 0x0201: return Make<TBlankRecord>(aId, std::move(aData));
    case 0x0203: return Make<TNumberRecord>(aId, std::move(aData));
    case 0x0204: return Make<TLabelRecord>(aId, std::move(aData));
    case 0x0205: return Make<TBoolErrRecord>(aId, std::move(aData));
    // STRING: read by the sheet loader into its formula's result, which
    // writes it again; it is never saved by itself.
    case 0x0207: return Make<Plain>(aId, std::move(aData));
    // ROW records are parsed into their own class, and the DBCELL and INDEX records that point at
    // them are dropped as ignore records.
    case 0x0208: return Make<TRowRecord>(aId, std::move(aData));
    case 0x020B: return Make<TIgnoreRecord>(aId, std::move(aData));  // INDEX
    case 0x0221: return Make<TArrayRecord>(aId, std::move(aData));
    case 0x0223: return Make<TExternNameRecord>(aId, std::move(aData));  // older id
    case 0x0225: return Make<TDefRowHeightRecord>(aId, std::move(aData));
    case 0x0236: return Make<TTableRecord>(aId, std::move(aData));
    case 0x023E: return Make<TWindow2Record>(aId, std::move(aData));
    case 0x027E: return Make<TRKRecord>(aId, std::move(aData));
    case 0x0293: return Make<TStyleRecord>(aId, std::move(aData));
    case 0x041E: return Make<TFormatRecord>(aId, std::move(aData));
    case 0x04BC: return Make<TShrFmlaRecord>(aId, std::move(aData));
    case 0x0800: return Make<TScreenTipRecord>(aId, std::move(aData));
    case 0x0809: return Make<TBOFRecord>(aId, std::move(aData));
    case 0x1033: return Make<TBeginRecord>(aId, std::move(aData));
    case 0x1034: return Make<TEndRecord>(aId, std::move(aData));
    case 0x1051: return Make<TChartAIRecord>(aId, std::move(aData));
    // The chart font basis record is dropped with the other ignored ids.
    case 0x1060: return Make<TIgnoreRecord>(aId, std::move(aData));  // chart FBI
    // This also covers the bodiless 0xFFFF record that LibreOffice puts among CF records, which
    // TCFRecordList then keeps unparsed in its place.
    default: return Make<Plain>(aId, std::move(aData));
  }
}

}  // namespace legacyxls
