/*
 * Loads a spreadsheet package into the workbook model. Load reads the workbook part first (sheet
 * list, views, defined names, calculation options), then the theme; it creates the sheets, reads
 * the external links, parses the names, and reads the styles, the shared strings and each sheet
 * part with its cells, formulas, drawings and extensions. The order is required: names are checked
 * against the sheet count, cells against the cell formats, and string cells index the shared
 * string table. With a virtual reader, cells go to it rather than into the sheets, and kept parts
 * are not read. The loader keeps scratch state between cells (cellText_, inlineItem_), while
 * legacy_ and comments_ are set only while a sheet's drawings are read.
 */
#include "engine/xlsx/XlsxRecordLoader.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/biff8/CellList.h"
#include "engine/biff8/CellRecords.h"
#include "engine/biff8/CellSlot.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/OptionRecords.h"
#include "engine/biff8/RKNumbers.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SmallRecords.h"
#include "engine/biff8/VirtualReader.h"
#include "engine/biff8/WindowRecords.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/ProtectRecords.h"
#include "engine/containers/WorkbookOrSheetExtLstRecord.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/KeywordIds.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/NumberText.h"
#include "engine/core/StrUtils.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/XlsxTableStyles.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/VirtualCells.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XFRecordList.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/xlsx/XlsxBorderReaderWriter.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawingrecords/FormControlDefinitions.h"
#include "engine/xlsx/XlsxComments.h"
#include "engine/xlsx/XlsxControls.h"
#include "engine/drawingrecords/XlsxDrawingReader.h"
#include "engine/xlsx/XlsxVml.h"
#include "engine/xlsx/XlsxColor.h"
#include "engine/xlsx/XlsxConditionalFormat.h"
#include "engine/xlsx/XlsxDataValidation.h"
#include "engine/xlsx/XlsxExternalLinks.h"
#include "engine/xlsx/XlsxFillReaderWriter.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"
#include "engine/xlsx/XlsxDataConnections.h"
#include "engine/xlsx/XlsxPivots.h"
#include "engine/xlsx/XlsxXmlMaps.h"
#include "engine/xlsx/XlsxReaderTags.h"
#include "engine/xlsx/XlsxShared.h"
#include "engine/xlsx/XlsxSheetFrame.h"
#include "engine/xlsx/XlsxRootParts.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxSlicers.h"
#include "engine/xlsx/XlsxTheme.h"
#include "engine/core/ExcelMetrics.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace {
}  // namespace

namespace {

// The message number RaiseInvalid passes to DzvRaiseXlsError.
constexpr int32_t kMsgInvalid = 4;
// Sheet part roots in this namespace are read as macro sheets by ReadSheet, whatever their local
// name.
constexpr char16_t kOffice2006MainNamespace[] = u"http://schemas.microsoft.com/office/excel/2006/main";

// Declared noreturn so callers can use it as the last step of a branch. It abandons the whole
// load, not just the element being read.
[[noreturn]] void RaiseInvalid() { DzvRaiseXlsError(kMsgInvalid); }

// Reads the element the reader stands on and everything inside it.
void Skip(TOpenXmlReader& reader) { reader.SkipTag(); }

// Parses with the invariant format settings, so a value such as "1.5" reads the same under any
// locale. It returns false rather than raising; each caller decides how to refuse the text.
bool ParseNumber(plat::UStringView text, double& value) {
  return plat::TryStrToFloat(text, GetInvariantFormatSettings().Active(), value);
}

// Column letters of an A1 reference, 0-based; -1 when there are none or too many.
int32_t ColumnOfReference(plat::UStringView ref) {
  int32_t col = 0;
  int32_t letters = 0;
  for (char16_t ch : ref) {
    if (ch == u'$') continue;
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
    if (ch < u'A' || ch > u'Z') break;
    if (++letters > 3) return -1;
    col = col * 26 + (ch - u'A' + 1);
  }
  if (letters == 0 || col - 1 > kMaxXlsxCol) return -1;
  return col - 1;
}

// A number cell: an RK number where one holds the value exactly, else the
// double, both kept in the slot.
TCell NumberCell(int32_t col, int32_t xf, double value) {
  // The value goes inline in the cell slot only when TryNumberToRK reports an exact form.
  // Otherwise a full number record is made, so no precision is lost either way.
  uint32_t rk;
  if (TryNumberToRK(value, rk)) return TCell::CreateInline(col, xf, rk);
  return TCell::CreateNumber(col, xf, value);
}

// Text that names no known alignment, including an empty attribute, returns otherwise. ReadXf
// passes the value it already holds, so a missing attribute keeps the default.
THDzvAlignment HAlignmentOf(plat::UStringView text, THDzvAlignment otherwise) {
  switch (LookupHAlignment(text)) {
    case xmltag::general: return THDzvAlignment::General;
    case xmltag::left: return THDzvAlignment::Left;
    case xmltag::center: return THDzvAlignment::Center;
    case xmltag::right: return THDzvAlignment::Right;
    case xmltag::fill: return THDzvAlignment::Fill;
    case xmltag::justify: return THDzvAlignment::Justify;
    case xmltag::centerContinuous: return THDzvAlignment::CenterAcrossSelection;
    case xmltag::distributed: return THDzvAlignment::Distributed;
    default: return otherwise;
  }
}

// Same scheme as HAlignmentOf: unknown or empty text returns otherwise unchanged.
TVDzvAlignment VAlignmentOf(plat::UStringView text, TVDzvAlignment otherwise) {
  switch (LookupVAlignment(text)) {
    case xmltag::top: return TVDzvAlignment::Top;
    case xmltag::center: return TVDzvAlignment::Center;
    case xmltag::bottom: return TVDzvAlignment::Bottom;
    case xmltag::justify: return TVDzvAlignment::Justify;
    case xmltag::distributed: return TVDzvAlignment::Distributed;
    default: return otherwise;
  }
}

// "_xlnm.Print_Area" and its kin to the one-character built-in names.
bool BuiltInNameOf(const plat::UString& name, plat::UString& builtIn) {
  // The position in this table is the built-in name's code: the match at index i yields the
  // one-character name whose character is i, so "_xlnm.Print_Area" gives the character with code
  // 6.
  static const char16_t* const kNames[] = {
      u"Consolidate_Area", u"Auto_Open", u"Auto_Close", u"Extract", u"Database", u"Criteria", u"Print_Area",
      u"Print_Titles", u"Recorder", u"Data_Form", u"Auto_Activate", u"Auto_Deactivate", u"Sheet_Title",
      u"_FilterDatabase"};
  constexpr plat::UStringView kPrefix = u"_xlnm.";
  // A name that is only the prefix, or that lacks it, is an ordinary name. The comparison of the
  // rest is case-sensitive.
  if (name.size() <= kPrefix.size() || plat::UStringView(name).substr(0, kPrefix.size()) != kPrefix) return false;
  const plat::UStringView rest = plat::UStringView(name).substr(kPrefix.size());
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (rest == kNames[i]) {
      builtIn = plat::UString(1, static_cast<char16_t>(i));
      return true;
    }
  return false;
}

// Token list of a single error token. Names whose formula text the parser refuses get ErrName this
// way.
std::unique_ptr<TParsedTokenList> SingleErrorToken(int32_t code) {
  std::vector<TTokenPtr> tokens;
  tokens.push_back(MakeToken<TErrDataToken>(code));
  return std::make_unique<TParsedTokenList>(std::move(tokens));
}

// Wraps one token as a whole formula: the table token of a data table and the Exp token of array
// cells.
std::unique_ptr<TParsedTokenList> SingleToken(TTokenPtr token) {
  std::vector<TTokenPtr> tokens;
  tokens.push_back(std::move(token));
  return std::make_unique<TParsedTokenList>(std::move(tokens));
}

}  // namespace

// What one sheetData element needs while its rows are read.
struct TXlsxRecordLoader::TSheetReadState {
  // PreviousRow starts at -1 so a first row without an r attribute gets the default PreviousRow +
  // 2 = 1, the first row. PreviousCol is reset per row, so cells without r count from column 0.
  // MultiCellRange turns true once an array or data table has placed member cells; from then on
  // value cells go through AddCell.
  int32_t PreviousRow = -1;
  int32_t PreviousCol = -1;
  bool MultiCellRange = false;
  // Shared formula masters by si: master row, column, and relative tokens.
  struct TShared {
    int32_t Row = 0, Col = 0;
    std::unique_ptr<TParsedTokenList> Tokens;
  };
  // Filled when a shared master parses. Followers that name an si missing here and missing from
  // UnreadShared fall through to their own text, if any.
  std::unordered_map<int32_t, TShared> Shared;
  // Shared formulas whose master could not be read: the cells of each keep
  // their values.
  std::unordered_set<int32_t> UnreadShared;
};

// Only the package driver passes a book. The factory loader has none, so workbookApi_ comes from
// the book when there is one, else from the argument; methods that touch book_ check it first. The
// pending table reference list always exists, so parsers can append to it unchecked.
TXlsxRecordLoader::TXlsxRecordLoader(TOpenXmlReader& reader, TWorkbook* book, IFormulaWorkbook* workbook,
                                     TVirtualReader* virtualReader, IWorkbookApi* workbookApi)
    : reader_(reader),
      book_(book),
      formulas_(workbook),
      virtualReader_(virtualReader),
      workbookApi_(book != nullptr ? book->Workbook : workbookApi),
      pendingStructRefs_(std::make_unique<std::vector<TPendingStructRef>>()) {}

TXlsxRecordLoader::~TXlsxRecordLoader() = default;

// The list stays owned by the loader and lives as long as the loader does.
std::vector<TPendingStructRef>* TXlsxRecordLoader::GetPendingStructRefs() { return pendingStructRefs_.get(); }

// The drawing reader is made on first use and reused for every later sheet. When no factory is
// registered this returns nullptr on each call, and callers leave drawings to the kept elements.
IXlsxDrawingReader* TXlsxRecordLoader::DrawingReader() {
  if (!drawings_) {
    const TXlsxDrawingReaderFactory factory = XlsxDrawingReaderFactory();
    if (factory == nullptr) return nullptr;
    drawings_ = factory(reader_, book_, workbookApi_, *this);
  }
  return drawings_.get();
}

// Without the DrawingML reader the object stays as it was.
void TXlsxRecordLoader::ReadShapePackage(TSheet* sheet, TWorkbookGlobals* globals, TObjectProperties& object) {
  if (IXlsxDrawingReader* drawings = DrawingReader()) drawings->ReadShapePackage(sheet, globals, object);
}
// The theme: a preset theme when workbookPr's defaultThemeVersion names one,
// else the package's theme part (kept to be written back); either takes
// that version. Without workbookPr the new workbook's theme stays.
void TXlsxRecordLoader::ReadTheme(bool fromWorkbook) {
  // Nothing happens without a book, when not called for the workbook, or when workbookPr was never
  // read. ReadWorkbookPr stores 0 for a missing defaultThemeVersion, so once that element is read
  // this check always passes.
  if (!book_ || !fromWorkbook || defaultThemeVersion_.IsNull()) return;
  const int32_t version = defaultThemeVersion_.GetValue();
  IThemeCodec& codec = XlsxThemeCodec();
  EnsureStandardThemes(codec);
  TWorkbookGlobals& g = *book_->Globals;
  std::unique_ptr<TThemeRecord> record;
  // A preset theme for the version takes precedence. Otherwise the theme part's bytes are read,
  // and an empty or missing part leaves record null, so the workbook's current theme stays.
  if (!TThemeRecord::TryGetStandardTheme(version, record)) {
    plat::TBytes xml;
    reader_.ReadMainRelatedPartBytes(reader_.Namespaces()[TOfficeNamespace::RelTheme], xml, 0, 0);
    if (!xml.empty()) {
      record = std::make_unique<TThemeRecord>();
      codec.ReadThemePart(xml, *record);
      record->SetXlsxPart(std::move(xml));
    }
  }
  if (record) g.Theme = std::move(record);
  // The version is stamped on whichever theme ends up in the globals, the new one or the one
  // already there.
  if (g.Theme && g.Theme->GetTheme()) g.Theme->GetTheme()->SetThemeVersion(version);
}
void TXlsxRecordLoader::ReadChartPageSetup(TPageSetup& setup) { ReadChartPrintSettings(reader_, setup); }
void TXlsxRecordLoader::ReadControlEntries(TSheet& sheet, int32_t sheetIndex, TXlsxKeptElement place,
                                           TLegacyInfo& legacy) {
  // A sheet without kept parts has no embedded object or control elements to read entries from.
  if (!sheet.XlsxKeptParts) return;
  for (const TXlsxKeptSheetParts::TElement& element : sheet.XlsxKeptParts->Elements) {
    // Only the first kept element at the given place is read; the return after it ends the search.
    if (element.Place != place) continue;
    TXlsxControlsContext context;
    context.SheetPart = &reader_;
    // Without a drawing reader ReadAnchor stays unset, and the controls are read without their
    // anchors.
    IXlsxDrawingReader* drawings = SheetDrawingReader();
    if (drawings != nullptr)
      context.ReadAnchor = [drawings, sheetIndex](TOpenXmlReader& reader, TControlProperties& properties) {
        drawings->ReadControlAnchor(reader, sheetIndex, properties);
      };
    ReadXlsxControlsXml(element.Xml, context, legacy);
    return;
  }
}
void TXlsxRecordLoader::ReadDrawingPart(int32_t sheetIndex, plat::UStringView relId) {
  // An empty relationship id, as the trimmed rel attribute of an element without one, reads
  // nothing.
  if (relId.empty()) return;
  // legacy_ and comments_ are non-null only while ReadSheetElements' readDrawings runs. From a
  // chart sheet both are null.
  if (IXlsxDrawingReader* drawings = SheetDrawingReader())
    drawings->ReadDrawingPart(sheetIndex, relId, legacy_, comments_);
}
void TXlsxRecordLoader::ReadTableStyles(TXlsxTableStyleRecordList& list, int32_t dxfOffset) {
  // Both defaults are stored as read, empty when absent.
  list.DefaultTableStyle = reader_.GetAttribute(u"defaultTableStyle");
  list.DefaultPivotStyle = reader_.GetAttribute(u"defaultPivotStyle");
  ReadChildren(reader_, [&] {
    if (reader_.GetTagName() != u"tableStyle") {
      Skip(reader_);
      return;
    }
    auto style = std::make_unique<TXlsxTableStyleRecord>();
    style->Name = reader_.GetAttribute(u"name");
    // A style serves tables and pivots unless an attribute says otherwise.
    style->Table = reader_.GetAttributeAsBool(u"table", true);
    style->Pivot = reader_.GetAttributeAsBool(u"pivot", true);
    ReadChildren(reader_, [&] {
      if (reader_.GetTagName() == u"tableStyleElement") {
        // The first element of a type wins; unknown types and missing
        // formats are passed over.
        const int32_t type = TableStyleTypeIndex(reader_.GetAttribute(u"type"));
        const Nullable<int32_t> id = reader_.GetAttributeAsNullableInt(u"dxfId");
        // The sum is taken in 64 bits, so a large dxfId plus the offset cannot wrap. For example,
        // dxfId 3 with offset 10 names differential format 13, and a missing dxfId gives -1, which
        // is dropped.
        const int64_t dxf = id.GetHasValue() ? static_cast<int64_t>(id.GetValue()) + dxfOffset : -1;
        // Elements with an unknown type, a negative or missing format, or a format past INT32_MAX
        // are dropped. A missing size counts as 1.
        if (type >= 0 && dxf >= 0 && dxf <= INT32_MAX)
          style->SetElement(type, static_cast<int32_t>(dxf), reader_.GetAttributeAsInt(u"size", 1));
      }
      // Every child is consumed whether it was used or not, so the reader is past it on return.
      Skip(reader_);
    });
    // Names are unique ignoring case: a style named like an earlier one is
    // passed over.
    if (list.Contains(style->Name)) return;
    list.Add(std::move(style));
  });
}

std::unique_ptr<TBaseXlsxRecordLoader> TXlsxRecordLoaderFactory::CreateLoader(TOpenXmlReader& reader,
                                                                              IWorkbookApi* workbook) {
  // A loader without book, formula workbook or virtual reader. Only the methods that check book_
  // do anything on it.
  return std::make_unique<TXlsxRecordLoader>(reader, nullptr, nullptr, nullptr, workbook);
}

// The driver.

bool LoadXlsxPackage(TWorkbook& book, TOpenXmlReader& reader, IFormulaWorkbook* workbook,
                     TVirtualReader* virtualReader) {
  // Order matters: tables are registered once every sheet is read, then AfterLoad runs on the
  // complete model, and only then does the virtual reader hear that reading ended.
  TXlsxRecordLoader loader(reader, &book, workbook, virtualReader);
  // Load reports whether SelectMainPart found a macro-enabled main part.
  const bool macroEnabled = loader.Load();
  RegisterXlsxBookTables(book);
  book.AfterLoad();
  if (virtualReader && book.Workbook) {
    TVirtualCellEndReadingEventArgs args;
    book.Workbook->DoVirtualCellEndReading(args);
  }
  return macroEnabled;
}

bool TXlsxRecordLoader::Load() {
  bool macroEnabled = false;
  // The workbook part is read first: the sheet list, views, names and theme version that later
  // steps use.
  ReadWorkbook(macroEnabled);
  ReadTheme(true);
  // Sheets exist before external links and names, so a name's localSheetId can be checked against
  // the real sheet count.
  CreateSheets();
  if (book_)
    for (const plat::UString& id : externalLinkIds_)
      ReadXlsxExternalLink(reader_, book_->Globals->References, id, book_->Globals->Dates1904);
  ParseDefinedNames();
  // Styles come before the sheets because each cell's s index is checked against CellXFs.Count.
  ReadStyles();
  if (sheets_.empty()) RaiseInvalid();
  if (book_) {
    ReadXlsxConnectionsPart(reader_, *book_->Globals);
    ReadXlsxXmlMapsPart(reader_, *book_->Globals);
  }
  // Shared strings are read before any sheet, since s cells take their entry by position in this
  // table.
  ReadSharedStrings();
  if (virtualReader_)
    ReadSheetsVirtual();
  else
    for (int32_t i = 0; i < static_cast<int32_t>(sheets_.size()) && !stopped_; ++i) ReadSheetAt(i);
  if (!virtualReader_) ReadKeptParts();
  TWorkbookGlobals& g = *book_->Globals;
  // An activeTab outside the sheet range leaves the active sheet as the new workbook had it.
  if (activeTab_ >= 0 && activeTab_ < book_->SheetCount()) {
    // The first tab shown stays as the view gave it.
    const int32_t firstShown = g.Windows.Count() > 0 ? g.GetFirstSheetVisible() : 0;
    book_->SetActiveSheet(activeTab_);
    g.SetFirstSheetVisible(firstShown);
  }
  // Formats are made unique only after every cell has been read, so cells keep their indices as
  // read until then.
  g.CellXFs.MakeXFsUnique(g.FormatTables());
  g.StyleXFs.MakeXFsUnique(g.FormatTables());
  return macroEnabled;
}

// Parts nothing reads, kept with the parts they refer to: the custom XML
// items, the parts of the package root and the VBA project.
void TXlsxRecordLoader::ReadKeptParts() { ReadXlsxPackageParts(reader_, *book_->Globals); }

// In virtual mode the cells go to the virtual reader, which names the sheet
// to read next (never one already read) and may stop at any cell.
void TXlsxRecordLoader::ReadSheetsVirtual() {
  // Trace: next starts at 0. SheetToRead maps the NextSheet name and next to a sheet index, that
  // sheet is read, and next moves one past it. FlushCell(next) runs unless the reader finished.
  // The loop ends when next reaches the sheet count, the reader is finished, or no next sheet is
  // named.
  TVirtualReader& virtualReader = *virtualReader_;
  virtualReader.StartReading();
  const int32_t count = static_cast<int32_t>(sheets_.size());
  int32_t next = 0;
  while (next < count) {
    virtualReader.ClearSheetState();
    if (virtualReader.Finished || virtualReader.NextSheet.empty()) break;
    next = virtualReader.SheetToRead(virtualReader.NextSheet, next);
    // Stopped is reset before each sheet, so a stop in one sheet does not skip the cells of the
    // next.
    virtualReader.Stopped = false;
    ReadSheetAt(next);
    ++next;
    if (!virtualReader.IsFinished()) virtualReader.FlushCell(next);
  }
  // Cleared once more after the loop, so no sheet state outlives the reading.
  virtualReader.ClearSheetState();
}

// Always false without a virtual reader. The sheetData, row and element readers check it to skip
// everything after the stop.
bool TXlsxRecordLoader::VirtualStop() const { return virtualReader_ && virtualReader_->IsFinished(); }

// A cell read: into the sheet, or to the virtual reader with the array and
// data table masters that other cells' formulas may ask for.
void TXlsxRecordLoader::StoreCell(TCellList& cells, int32_t sheetIndex, int32_t row, const TCell& cell,
                                  bool multiCellRange) {
  if (!virtualReader_) {
    cells.AddCell(cell, row, multiCellRange);
    return;
  }
  // Non-formula records give null here. Data table masters are tested first, so a record with a
  // table is never registered as an array master.
  if (TFormulaRecord* formula = dynamic_cast<TFormulaRecord*>(cell.GetRecord())) {
    if (formula->Table())
      virtualReader_->VirtualCells.AddTableMaster(row, cell.GetCol(), formula);
    else if (formula->ArrayRecord())
      virtualReader_->VirtualCells.AddArrayMaster(row, cell.GetCol(), formula);
  }
  // The virtual reader takes 1-based sheet and row numbers: sheet index 0 and row 0 arrive as 1
  // and 1.
  virtualReader_->AddCell(sheetIndex + 1, row + 1, cell);
}

void TXlsxRecordLoader::StoreValueCell(TCellList& cells, int32_t sheetIndex, int32_t row, const TCell& cell,
                                       bool multiCellRange) {
  // AddLoadedCell is used only while loading into a sheet with no expanded array or table. After
  // member cells have been placed, value cells go through AddCell with the range flag.
  if (!virtualReader_ && !multiCellRange)
    cells.AddLoadedCell(cell, row);
  else
    StoreCell(cells, sheetIndex, row, cell, multiCellRange);
}

// Workbook part.

void TXlsxRecordLoader::ReadWorkbook(bool& isMacroEnabled) {
  // The main part is chosen first; it also reports macro-enabled and template status, and the
  // template flag goes straight to the globals.
  reader_.SelectMainPart(isMacroEnabled, isTemplate_);
  if (book_) book_->Globals->IsTemplate = isTemplate_;
  // Only a workbook root is read. Any other top-level element is skipped whole.
  while (reader_.NextTag()) {
    if (reader_.IsEndTag()) continue;
    if (reader_.GetTagName() == u"workbook")
      ReadWorkbookRoot();
    else
      Skip(reader_);
  }
}

void TXlsxRecordLoader::ReadWorkbookRoot() {
  ReadChildren(reader_, [&] {
    // Each case consumes its element, either in its reader or by Skip, so ReadChildren can move to
    // the next sibling.
    switch (LookupWorkbook(reader_.GetTagName())) {
      case xmltag::workbookPr: ReadWorkbookPr(); break;
      case xmltag::workbookProtection: ReadWorkbookProtection(); break;
      case xmltag::bookViews: ReadBookViews(); break;
      case xmltag::sheets: ReadSheetList(); break;
      case xmltag::fileVersion:
        // fileVersion and fileSharing are kept as raw outer XML to be written back. Without a book
        // they are skipped.
        if (book_) book_->Globals->XlsxFileVersion = reader_.ReadOuterXml(); else Skip(reader_);
        break;
      case xmltag::fileSharing:
        if (book_) book_->Globals->XlsxFileSharing = reader_.ReadOuterXml(); else Skip(reader_);
        break;
      case xmltag::externalReferences:
        ReadChildren(reader_, [&] {
          if (LookupWorkbookList(reader_.GetTagName()) == xmltag::externalReference)
            externalLinkIds_.push_back(reader_.GetRelAttribute(u"id"));
          Skip(reader_);
        });
        break;
      case xmltag::definedNames: ReadDefinedNameList(); break;
      case xmltag::calcPr: ReadCalcPr(); break;
      default:
        // pivotCaches and extLst are matched by local name, so a prefixed element still counts.
        if (book_ && reader_.GetLocalName() == u"pivotCaches")
          ReadChildren(reader_, [&] {
            if (reader_.GetLocalName() == u"pivotCache")
              book_->Globals->PivotCaches().LoadCache(reader_, false);
            else
              Skip(reader_);
          });
        else if (book_ && reader_.GetLocalName() == u"extLst")
          ReadWorkbookExtLst();
        else
          Skip(reader_);
        break;
    }
  });
}

namespace {
// Declared ahead so ReadWorkbookExtLst can use it. It is defined with the sheet extension helpers
// further down.
bool HoldsRelationshipIds(plat::UStringView xml);
}  // namespace

// The extensions that name pivot caches, slicer caches and timeline caches;
// the others are kept as read, but for those naming relationships of the
// workbook part, which are not kept.
void TXlsxRecordLoader::ReadWorkbookExtLst() {
  TWorkbookGlobals& globals = *book_->Globals;
  ReadChildren(reader_, [&] {
    const bool ext = reader_.GetLocalName() == u"ext";
    plat::UString uri = ext ? reader_.GetAttribute(u"uri") : plat::UString();
    // An extension the pivot reader takes is consumed and not kept. Everything else, including
    // non-ext children (with an empty uri), goes on.
    if (ext && ReadXlsxWorkbookPivotExt(reader_, globals, uri)) return;
    const plat::UString xml = reader_.ReadOuterXml();
    // Elements naming relationships are dropped, as the existing comment says, since the ids would
    // dangle after a save.
    if (!HoldsRelationshipIds(xml))
      globals.AddFutureStorage(std::make_unique<TWorkbookOrSheetExtLstRecord>(xml, std::move(uri)));
  });
}

void TXlsxRecordLoader::ReadWorkbookPr() {
  if (book_) {
    TWorkbookGlobals& g = *book_->Globals;
    g.Dates1904 = reader_.GetAttributeAsBool(u"date1904", false);
    // A missing attribute stores 0 here; ReadTheme then looks for a preset theme of version 0
    // before reading the theme part.
    defaultThemeVersion_ = reader_.GetAttributeAsInt(u"defaultThemeVersion", 0);
    g.Backup = reader_.GetAttributeAsBool(u"backupFile", false);
    g.RefreshAll = reader_.GetAttributeAsBool(u"refreshAllConnections", false);
    const plat::UString& objects = reader_.GetAttribute(u"showObjects");
    // "none" gives 2, "placeholders" 1, and anything else, including absent, gives 0.
    g.HideObj = objects == u"none" ? 2 : objects == u"placeholders" ? 1 : 0;
    const plat::UString& codeName = reader_.GetAttribute(u"codeName");
    if (!codeName.empty()) g.SetCodeName(codeName);
    g.SetAutoCompressPictures(reader_.GetAttributeAsBool(u"autoCompressPictures", true));
    g.SetCheckCompatibility(reader_.GetAttributeAsBool(u"checkCompatibility", false));
    g.SetSaveExternalLinkValues(reader_.GetAttributeAsBool(u"saveExternalLinkValues", true));
    g.SetShowBorderUnselectedTables(reader_.GetAttributeAsBool(u"showBorderUnselectedTables", true));
    const plat::UString& update = reader_.GetAttribute(u"updateLinks");
    // "always" gives 2, "never" 1, and anything else 0.
    g.SetUpdateLinks(update == u"always" ? 2 : update == u"never" ? 1 : 0);
    const bool filterPrivacy = reader_.GetAttributeAsBool(u"filterPrivacy", false);
    const bool hidePivotList = reader_.GetAttributeAsBool(u"hidePivotFieldList", false);
    // The extension record is made only when one flag is set. An existing record is updated even
    // when both are false, so earlier values are overwritten.
    if (filterPrivacy || hidePivotList || g.BookExt) {
      if (!g.BookExt) g.BookExt = std::make_unique<TBookExtRecord>();
      g.BookExt->SetFilterPrivacy(filterPrivacy);
      g.BookExt->SetHidePivotList(hidePivotList);
    }
  }
  // The element is consumed whether or not there is a book.
  Skip(reader_);
}

void TXlsxRecordLoader::ReadWorkbookProtection() {
  if (book_) {
    TWorkbookProtection& protection = book_->Globals->WorkbookProtection;
    // The structure lock record is always replaced. The window and revision records are dropped
    // first and made again only when their flag is set.
    protection.Protect = std::make_unique<TProtectRecord>(reader_.GetAttributeAsBool(u"lockStructure", false));
    protection.WindowProtect.reset();
    if (reader_.GetAttributeAsBool(u"lockWindows", false))
      protection.WindowProtect = std::make_unique<TWindowProtectRecord>(true);
    protection.Prot4Rev.reset();
    if (reader_.GetAttributeAsBool(u"lockRevision", false))
      protection.Prot4Rev = std::make_unique<TProt4RevRecord>(true);
    // Only the low 16 bits of the hex verifier are kept. A verifier of 0 counts as absent.
    const uint16_t verifier = static_cast<uint16_t>(reader_.GetAttributeAsHex(u"workbookPassword", 0) & 0xFFFF);
    const plat::UString& hash = reader_.GetAttribute(u"workbookHashValue");
    protection.Password.reset();
    // The legacy verifier wins over the hashed password. With neither present the workbook ends up
    // with no password record.
    if (verifier != 0)
      protection.Password = TPasswordRecord::CreateWithVerifier(verifier);
    else if (!hash.empty())
      protection.Password = TPasswordRecord::CreateWithHash(
          reader_.GetAttribute(u"workbookAlgorithmName"), hash, reader_.GetAttribute(u"workbookSaltValue"),
          reader_.GetAttributeAsInt(u"workbookSpinCount", 0));
  }
  Skip(reader_);
}

// Each view is a workbook window; a package without views keeps the new
// workbook's window.
void TXlsxRecordLoader::ReadBookViews() {
  bool first = true;
  ReadChildren(reader_, [&] {
    if (LookupWorkbookList(reader_.GetTagName()) != xmltag::workbookView) {
      Skip(reader_);
      return;
    }
    // A negative activeTab reads as 0. Only the first view's value becomes activeTab_, which Load
    // applies after every sheet is read.
    const int32_t active = std::max(reader_.GetAttributeAsInt(u"activeTab", 0), 0);
    if (first) activeTab_ = active;
    if (book_) {
      TWorkbookGlobals& g = *book_->Globals;
      // Windows are cleared at the first view only, so every view of the package is kept, and a
      // package without views keeps the existing window.
      if (first) g.Windows.Clear();
      auto window = std::make_unique<TWindow1Record>();
      auto word = [&](plat::UStringView name, int32_t otherwise) {
        // Sizes and sheet positions are clamped to 0..65535 and window positions to -32768..32767,
        // so out-of-range attributes cannot overflow the 16-bit fields. For example, a windowWidth
        // of 70000 becomes 65535.
        return std::clamp(reader_.GetAttributeAsInt(name, otherwise), 0, 0xFFFF);
      };
      auto position = [&](plat::UStringView name) {
        return std::clamp(reader_.GetAttributeAsInt(name, 0), -32768, 32767);
      };
      window->SetWindowLeft(position(u"xWindow"));
      window->SetWindowTop(position(u"yWindow"));
      window->SetWindowWidth(word(u"windowWidth", 0));
      window->SetWindowHeight(word(u"windowHeight", 0));
      int32_t options = 0;
      if (reader_.GetAttributeAsBool(u"minimized", false)) options |= 0x02;
      if (reader_.GetAttributeAsBool(u"showHorizontalScroll", true)) options |= 0x08;
      if (reader_.GetAttributeAsBool(u"showVerticalScroll", true)) options |= 0x10;
      if (reader_.GetAttributeAsBool(u"showSheetTabs", true)) options |= 0x20;
      // This bit is set when date grouping is turned off, the reverse of the attributes above it.
      if (!reader_.GetAttributeAsBool(u"autoFilterDateGrouping", true)) options |= 0x40;
      const plat::UString& visibility = reader_.GetAttribute(u"visibility");
      if (visibility == u"hidden") options |= 0x01;
      // The two visibility states set different bits; any other value sets neither.
      if (visibility == u"veryHidden") options |= 0x04;
      window->SetOptions(options);
      window->SetActiveSheet(std::min(active, 0xFFFF));
      window->SetFirstSheetVisible(word(u"firstSheet", 0));
      // A missing tabRatio reads as 600.
      window->SetSheetTabRatio(word(u"tabRatio", 600));
      std::unique_ptr<TFutureStorage> kept;
      // Each child of the view is kept as raw XML and attached to its window.
      ReadChildren(reader_, [&] {
        AddFutureStorage(kept, std::make_unique<TFutureStorageRecord>(reader_.ReadOuterXml()));
      });
      window->KeptChildren = std::move(kept);
      g.Windows.Add(std::move(window));
    } else {
      Skip(reader_);
    }
    first = false;
  });
}

void TXlsxRecordLoader::ReadSheetList() {
  ReadChildren(reader_, [&] {
    if (LookupWorkbookList(reader_.GetTagName()) == xmltag::sheet) {
      // Raises once the list already holds kMaxSheets entries, before the next entry is added.
      if (static_cast<int32_t>(sheets_.size()) >= TWorkbook::kMaxSheets) RaiseInvalid();
      TXlsxSheetEntry entry;
      entry.Name = reader_.GetAttribute(u"name");
      entry.RelId = reader_.GetRelAttribute(u"id");
      const plat::UString& state = reader_.GetAttribute(u"state");
      // 0 is visible, 1 hidden and 2 very hidden; CreateSheets maps these to the model's values.
      entry.Visibility = state == u"hidden" ? 1 : state == u"veryHidden" ? 2 : 0;
      entry.SheetId = reader_.GetAttributeAsInt(u"sheetId", 0);
      sheets_.push_back(std::move(entry));
    }
    Skip(reader_);
  });
}

void TXlsxRecordLoader::ReadDefinedNameList() {
  ReadChildren(reader_, [&] {
    if (LookupWorkbookList(reader_.GetTagName()) != xmltag::definedName) {
      Skip(reader_);
      return;
    }
    TXlsxNameEntry entry;
    entry.Name = reader_.GetAttribute(u"name");
    int32_t options = 0;
    if (reader_.GetAttributeAsBool(u"hidden", false)) options |= 0x0001;
    if (reader_.GetAttributeAsBool(u"function", false)) options |= 0x0002;
    if (reader_.GetAttributeAsBool(u"vbProcedure", false)) options |= 0x0004;
    if (reader_.GetAttributeAsBool(u"xlm", false)) options |= 0x0008;
    // functionGroupId keeps its low six bits, shifted to bits 6..11. For example, group 14 adds 14
    // << 6 = 0x380.
    options |= (reader_.GetAttributeAsInt(u"functionGroupId", 0) & 0x3F) << 6;
    if (reader_.GetAttributeAsBool(u"publishToServer", false)) options |= 0x2000;
    if (reader_.GetAttributeAsBool(u"workbookParameter", false)) options |= 0x4000;
    // The hidden name of a newer function ("_xlfn.IFERROR") is a function
    // name, as in .xls files, so formulas that call it find it.
    if (StrStartsWithCmp(entry.Name, u"_xlfn.", 5) && (options & 0x000A) == 0) options |= 0x000A;
    entry.Options = options;
    // -1, the default, means workbook scope. ParseDefinedNames also treats ids past the sheet
    // count as workbook scope.
    entry.LocalSheet = reader_.GetAttributeAsInt(u"localSheetId", -1);
    entry.Comment = reader_.GetAttribute(u"comment");
    // The formula is the element's text and is parsed only later, once every name is known.
    entry.Formula = reader_.ReadElementText();
    names_.push_back(std::move(entry));
  });
}

void TXlsxRecordLoader::ReadCalcPr() {
  if (book_) {
    TCalcOptions& calc = book_->Globals->CalcOptions;
    const plat::UString& mode = reader_.GetAttribute(u"calcMode");
    // Any calcMode other than these two, including "auto" and absent, leaves CalcMode as it was.
    if (mode == u"manual")
      calc.CalcMode = 0;
    else if (mode == u"autoNoTable")
      calc.CalcMode = 2;
    // Only the exact text "R1C1" switches off A1 style.
    calc.A1 = reader_.GetAttribute(u"refMode") != u"R1C1";
    calc.Iterate = reader_.GetAttributeAsBool(u"iterate", false);
    calc.CalcCount = reader_.GetAttributeAsInt(u"iterateCount", 100);
    calc.Delta = reader_.GetAttributeAsDouble(u"iterateDelta", 0.001);
    calc.SaveRecalc = reader_.GetAttributeAsBool(u"calcOnSave", true);
    TWorkbookGlobals& g = *book_->Globals;
    // fullPrecision is inverted: the workbook flag is set only when the attribute is false.
    g.PrecisionAsDisplayed = !reader_.GetAttributeAsBool(u"fullPrecision", true);
    // Read as 64 bits so ids above INT32_MAX are kept. Zero, negative and too-large ids leave
    // RecalcId as it was.
    const int64_t calcId = reader_.GetAttributeAsInt64(u"calcId", 0);
    if (calcId > 0 && calcId <= 0xFFFFFFFF)
      g.RecalcId = std::make_unique<TRecalcIdRecord>(static_cast<uint32_t>(calcId));
    // Concurrent calculation: the manual count (automatic when negative), or one thread.
    if (reader_.GetAttributeAsBool(u"concurrentCalc", true))
      g.SetCalcThreads(reader_.GetAttributeAsInt(u"concurrentManualCount", -1));
    else
      g.SetCalcThreads(0);
    // forceFullCalc defaults to false when absent.
    g.SetForceFullCalculation(reader_.GetAttributeAsBool(u"forceFullCalc", false));
  }
  Skip(reader_);
}

// The model's sheets, one worksheet per entry, named and shown as read.
void TXlsxRecordLoader::CreateSheets() {
  if (sheets_.empty()) RaiseInvalid();
  const int32_t count = static_cast<int32_t>(sheets_.size());
  // The new sheets go after the existing ones, and then the first before entries are deleted, so
  // the package's sheets end up at positions 0..count-1.
  const int32_t before = book_->SheetCount();
  book_->InsertSheets(-1, nullptr, count, before);
  if (before > 0) book_->DeleteSheets(0, before);
  TWorkbookGlobals& g = *book_->Globals;
  // Temporary names first, so that no read name meets a made one.
  for (int32_t i = 0; i < count; ++i) g.BoundSheets.Rename(i, plat::UString(u"\x01") + plat::IntToStr(i));
  for (int32_t i = 0; i < count; ++i) {
    g.SetSheetName(i, sheets_[i].Name);
    // Hidden (1) maps to 0, very hidden (2) to 1, and visible (0) to 2.
    g.SetSheetVisible(i, sheets_[i].Visibility == 1 ? 0 : sheets_[i].Visibility == 2 ? 1 : 2);
  }
}

void TXlsxRecordLoader::ParseDefinedNames() {
  if (!book_) return;
  TNameRecordList& names = book_->Globals->Names;
  IFormulaWorkbook* workbook = formulas_;
  const int32_t sheetCount = book_->SheetCount();
  // Every name is in the list before any formula is parsed, so that a name
  // may use one defined after it. A repeated name keeps its first definition.
  std::vector<int32_t> positions;
  positions.reserve(names_.size());
  for (TXlsxNameEntry& entry : names_) {
    // Empty records with no formula yet. AddIfNew decides whether a record joins the list.
    auto record = TNameRecord::CreateEmpty(entry.Name, -1);
    plat::UString builtIn;
    int32_t options = entry.Options;
    // A built-in name is stored under its one-character code with the built-in flag added to the
    // read options.
    if (BuiltInNameOf(entry.Name, builtIn)) {
      record = TNameRecord::CreateEmpty(builtIn, -1);
      options |= TNameRecord::kOptionBuiltIn;
    }
    record->OptionFlags = options;
    // A localSheetId outside the sheets makes the name workbook-scoped rather than raising.
    record->SheetIndex = entry.LocalSheet >= 0 && entry.LocalSheet < sheetCount ? entry.LocalSheet : -1;
    record->Comment = entry.Comment;
    record->Formula = std::make_unique<TParsedTokenList>();
    bool added = false;
    const int32_t position = names.AddIfNew(record, added);
    // A duplicate gets -1 here, so the second loop leaves the first definition's formula
    // untouched.
    positions.push_back(added ? position : -1);
  }
  for (size_t i = 0; i < names_.size(); ++i) {
    if (positions[i] < 0) continue;
    const TXlsxNameEntry& entry = names_[i];
    TNameRecord* record = names[positions[i]];
    // Workbook-scoped names are parsed as if on the first sheet. The parser takes 1-based sheet
    // numbers.
    const int32_t contextSheet = record->SheetIndex >= 0 ? record->SheetIndex : 0;
    const size_t pendingBefore = pendingStructRefs_->size();
    try {
      TFormulaConvertTextToInternal parser(workbook, u"=" + entry.Formula, contextSheet + 1);
      // Table references found while parsing are collected in the loader's shared list, not
      // resolved here.
      parser.SetPendingStructRefs(pendingStructRefs_.get());
      parser.Parse();
      record->Formula = parser.TakeParsedTokens();
    } catch (const EDudoZovException& e) {
      // The text stays for the xlsx writer; the name evaluates to #NAME?.
      // Its references to tables go with the tokens.
      pendingStructRefs_->resize(pendingBefore);
      record->Formula = SingleErrorToken(ErrName);
      record->UnparsedFormula = entry.Formula;
      if (DudoZovTrace::HasListener()) {
        // Said as an unreadable name of an .xls file is.
        DudoZovTrace::Write(std::make_unique<TXlsxInvalidNameError>(
            u"The formula of the name \"" + entry.Name + u"\" cannot be read (" + e.Message() +
                u"): it is kept as read and evaluates to #NAME?.",
            entry.Name, entry.Formula, reader_.FileName()));
      }
    }
  }
}

// Styles part.

void TXlsxRecordLoader::ReadStyles() {
  // The styles part is selected, and only a styleSheet root is read.
  reader_.SelectStylesPart();
  while (reader_.NextTag()) {
    if (reader_.IsEndTag()) continue;
    if (reader_.GetTagName() == u"styleSheet")
      ReadStyleSheet();
    else
      Skip(reader_);
  }
}

void TXlsxRecordLoader::ReadStyleSheet() {
  TWorkbookGlobals& g = *book_->Globals;
  // The counts before the part is read are the bases for fill and border ids. If the workbook
  // already has 2 fills, the file's fillId 1 becomes 3 in ReadXf.
  fillBase_ = g.Patterns.Count();
  borderBase_ = g.Borders.Count();
  bool readCellXfs = false, readStyleXfs = false;
  // Format records are buffered until the whole part is read. The lists are replaced only when the
  // part had them.
  std::vector<std::unique_ptr<TXFRecord>> styleXfs, cellXfs;
  ReadChildren(reader_, [&] {
    switch (LookupStyleSheet(reader_.GetTagName())) {
      case xmltag::numFmts: ReadNumFmts(); break;
      case xmltag::fonts: ReadFonts(); break;
      case xmltag::fills: ReadFills(); break;
      case xmltag::borders: ReadBorders(); break;
      case xmltag::cellStyleXfs:
        readStyleXfs = true;
        ReadChildren(reader_, [&] {
          if (LookupStyleItem(reader_.GetTagName()) == xmltag::xf)
            styleXfs.push_back(ReadXf(true));
          else
            Skip(reader_);
        });
        break;
      case xmltag::cellXfs:
        readCellXfs = true;
        ReadChildren(reader_, [&] {
          if (LookupStyleItem(reader_.GetTagName()) == xmltag::xf)
            cellXfs.push_back(ReadXf(false));
          else
            Skip(reader_);
        });
        break;
      case xmltag::cellStyles: ReadCellStyles(); break;
      case xmltag::dxfs:
        // Differential formats and table styles replace the workbook's outright, in the package's
        // order.
        g.DXFs.Clear();
        ReadDxfs(g.DXFs);
        break;
      case xmltag::tableStyles:
        g.TableStyles.Clear();
        ReadTableStyles(g.TableStyles, 0);
        break;
      case xmltag::colors: ReadColors(); break;
      default: Skip(reader_); break;
    }
  });
  // The package's formats replace the empty workbook's.
  if (readStyleXfs && !styleXfs.empty()) {
    g.StyleXFs.Clear();
    for (auto& xf : styleXfs) g.StyleXFs.Add(std::move(xf));
  }
  if (readCellXfs && !cellXfs.empty()) {
    g.CellXFs.Clear();
    const int32_t styleCount = g.StyleXFs.Count();
    for (auto& xf : cellXfs) {
      // A cell format whose parent style index is outside the style formats now in place is tied
      // to style 0.
      if (xf->ParentIndex < 0 || xf->ParentIndex >= styleCount) xf->ParentIndex = 0;
      g.CellXFs.Add(std::move(xf));
    }
  }
  // Runs after the lists are replaced, so the normal style is checked against the package's
  // formats.
  TXFRecordList::EnsureNormalStyle(g.FormatTables());
}

void TXlsxRecordLoader::ReadNumFmts() {
  TFormatRecordList& formats = book_->Globals->Formats;
  ReadChildren(reader_, [&] {
    if (LookupStyleItem(reader_.GetTagName()) == xmltag::numFmt) {
      const int32_t id = reader_.GetAttributeAsInt(u"numFmtId", -1);
      const plat::UString& code = reader_.GetAttribute(u"formatCode");
      // Ids outside 0..65535 and missing ids (-1) are dropped. An empty formatCode is still added.
      if (id >= 0 && id <= 0xFFFF) formats.AddRecord(std::make_unique<TFormatRecord>(code, reader_.FileName(), false, id));
    }
    Skip(reader_);
  });
}

void TXlsxRecordLoader::ReadFonts() {
  TFontRecordList& fonts = book_->Globals->Fonts;
  bool first = true;
  ReadChildren(reader_, [&] {
    if (LookupStyleItem(reader_.GetTagName()) != xmltag::font) {
      Skip(reader_);
      return;
    }
    // The workbook's fonts are cleared only when the package has a font, so a fonts element
    // without fonts keeps them.
    if (first) {
      fonts.Clear();
      first = false;
    }
    TDzvFont font = TDzvFont::Default();
    TDzvApplyFont apply;
    TXlsxFontReaderWriter::ReadFont(reader_, font, apply);
    fonts.AddRecord(TFontRecord::CreateFromFont(font));
    // The count of fonts read bounds the fontId ReadXf accepts.
    ++fileFontCount_;
  });
}

void TXlsxRecordLoader::ReadFills() {
  TPatternList& fills = book_->Globals->Patterns;
  ReadChildren(reader_, [&] {
    if (LookupStyleItem(reader_.GetTagName()) != xmltag::fill) {
      Skip(reader_);
      return;
    }
    TDzvFillPattern fill;
    TDzvApplyFillPattern apply;
    TXlsxFillReaderWriter::ReadFill(reader_, false, apply, fill);
    // Each fill is added in the package's order. ReadXf maps ids through fillBase_.
    fills.AddNew(fill);
  });
}

void TXlsxRecordLoader::ReadBorders() {
  TBorderList& borders = book_->Globals->Borders;
  ReadChildren(reader_, [&] {
    if (LookupStyleItem(reader_.GetTagName()) != xmltag::border) {
      Skip(reader_);
      return;
    }
    TDzvBorders border;
    TXlsxBorderReaderWriter::ReadBorder(reader_, nullptr, nullptr, border);
    // Borders are added in order as well, and mapped through borderBase_.
    borders.AddNew(border);
  });
}

std::unique_ptr<TXFRecord> TXlsxRecordLoader::ReadXf(bool styleMode) {
  TWorkbookGlobals& g = *book_->Globals;
  auto flag = [&](plat::UStringView name) {
    // For a style format an apply attribute means linked, true when absent. For a cell format the
    // link is the reverse of applyX, so an absent attribute also gives true and applyX="1" gives
    // false.
    return styleMode ? reader_.GetAttributeAsBool(name, true) : !reader_.GetAttributeAsBool(name, false);
  };
  TLinkedStyle links;
  links.LinkedNumberFormat = flag(u"applyNumberFormat");
  links.LinkedFont = flag(u"applyFont");
  links.LinkedFill = flag(u"applyFill");
  links.LinkedBorder = flag(u"applyBorder");
  links.LinkedAlignment = flag(u"applyAlignment");
  links.LinkedProtection = flag(u"applyProtection");
  const int32_t numFmt = reader_.GetAttributeAsInt(u"numFmtId", 0);
  int32_t fillId = reader_.GetAttributeAsInt(u"fillId", 0);
  int32_t borderId = reader_.GetAttributeAsInt(u"borderId", 0);
  const int32_t xfId = reader_.GetAttributeAsInt(u"xfId", 0);
  const bool quotePrefix = reader_.GetAttributeAsBool(u"quotePrefix", false);
  const bool pivotButton = reader_.GetAttributeAsBool(u"pivotButton", false);
  int32_t fontId = reader_.GetAttributeAsInt(u"fontId", 0);
  // An id at or past the number of fonts read falls back to font 0. The max with 1 lets a package
  // without fonts still use id 0.
  if (fontId < 0 || fontId >= std::max(fileFontCount_, 1)) fontId = 0;
  // Ids from 4 up move one place, so index 4 is never used: fontId 3 stays 3 and fontId 4 becomes
  // 5.
  if (fontId >= 4) ++fontId;
  // Ids are offset past the fills and borders present before the part. One outside the list, or
  // negative, falls back to 0.
  fillId = fillId >= 0 && fillBase_ + fillId < g.Patterns.Count() ? fillBase_ + fillId : 0;
  borderId = borderId >= 0 && borderBase_ + borderId < g.Borders.Count() ? borderBase_ + borderId : 0;

  THDzvAlignment hAlign = THDzvAlignment::General;
  TVDzvAlignment vAlign = TVDzvAlignment::Bottom;
  int32_t rotation = 0, indent = 0, readingOrder = 0;
  bool wrap = false, shrink = false, justifyLast = false, locked = true, hidden = false;
  ReadChildren(reader_, [&] {
    // Only alignment and protection children are read. Every child, known or not, is then skipped
    // whole.
    switch (LookupXfChild(reader_.GetTagName())) {
      case xmltag::alignment:
        hAlign = HAlignmentOf(reader_.GetAttribute(u"horizontal"), hAlign);
        vAlign = VAlignmentOf(reader_.GetAttribute(u"vertical"), vAlign);
        rotation = reader_.GetAttributeAsInt(u"textRotation", 0);
        indent = reader_.GetAttributeAsInt(u"indent", 0);
        readingOrder = reader_.GetAttributeAsInt(u"readingOrder", 0);
        wrap = reader_.GetAttributeAsBool(u"wrapText", false);
        justifyLast = reader_.GetAttributeAsBool(u"justifyLastLine", false);
        shrink = reader_.GetAttributeAsBool(u"shrinkToFit", false);
        break;
      case xmltag::protection:
        locked = reader_.GetAttributeAsBool(u"locked", true);
        hidden = reader_.GetAttributeAsBool(u"hidden", false);
        break;
      default: break;
    }
    Skip(reader_);
  });
  // Rotation outside 0..255 is reset to 0, not clamped; indent and reading order are clamped.
  if (rotation < 0 || rotation > 255) rotation = 0;
  indent = std::clamp(indent, 0, 250);
  readingOrder = std::clamp(readingOrder, 0, 2);
  auto xf = TXFRecord::CreateFromParts(fontId, links, pivotButton, static_cast<uint8_t>(indent),
                                       static_cast<uint8_t>(readingOrder), static_cast<uint8_t>(rotation),
                                       styleMode ? false : quotePrefix, shrink, wrap, hidden, locked, vAlign, hAlign,
                                       styleMode ? TXFRecord::kStyleParent : xfId, styleMode, borderId, fillId,
                                       numFmt);
  xf->JustifyLast = justifyLast;
  return xf;
}

// Differential formats keep the package's order: conditional formats and
// table styles refer to them by position.
void TXlsxRecordLoader::ReadDxfs(TDXFRecordList& list) {
  ReadChildren(reader_, [&] {
    if (LookupStyleItem(reader_.GetTagName()) == xmltag::dxf)
      list.Add(ReadDxf());
    else
      Skip(reader_);
  });
}

// Reads from the loader's own reader; the overload serves readers of other parts, such as
// conditional formats.
std::unique_ptr<TDXFRecord> TXlsxRecordLoader::ReadDxf() { return ReadDxf(reader_); }

std::unique_ptr<TDXFRecord> TXlsxRecordLoader::ReadDxf(TOpenXmlReader& reader) {
  auto dxf = std::make_unique<TDXFRecord>();
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetTagName();
    // Style item names are tried first, and xf child names only when that lookup gives 0, so
    // alignment and protection are found too.
    int32_t tag = LookupStyleItem(name);
    if (tag == 0) tag = LookupXfChild(name);
    switch (tag) {
      case xmltag::font:
        dxf->EnsureFont();
        // The font reader also fills the apply flags and consumes the element itself.
        TXlsxFontReaderWriter::ReadFont(reader, dxf->Font, dxf->ApplyFont);
        break;
      case xmltag::numFmt:
        // A missing numFmtId is passed on as -1.
        dxf->SetNumberFormat(std::make_unique<TFormatRecord>(reader.GetAttribute(u"formatCode"), reader.FileName(),
                                                             false, reader.GetAttributeAsInt(u"numFmtId", -1)));
        Skip(reader);
        break;
      case xmltag::fill: {
        TDzvFillPattern fill;
        TDzvApplyFillPattern apply;
        TXlsxFillReaderWriter::ReadFill(reader, true, apply, fill);
        // Only the parts the fill marked as present are applied to the format.
        dxf->SetFill(fill, apply.Pattern, apply.FgColor, apply.BgColor);
        break;
      }
      case xmltag::border: {
        dxf->EnsureBorders();
        TXlsxInnerBorders inner;
        TXlsxBorderReaderWriter::ReadBorder(reader, &dxf->ApplyBorders, &inner, dxf->Borders);
        // The inner horizontal and vertical edges, with their presence flags, are copied into the
        // outside borders.
        dxf->OutsideBorders->Horizontal = inner.Horizontal;
        dxf->OutsideBorders->HasHorizontal = inner.ApplyHorizontal;
        dxf->OutsideBorders->Vertical = inner.Vertical;
        dxf->OutsideBorders->HasVertical = inner.ApplyVertical;
        break;
      }
      case xmltag::alignment: {
        TDzvCellAlignment& a = dxf->Alignment;
        TDzvApplyCellAlignment& has = dxf->ApplyAlignment;
        // Each presence flag records whether the attribute was written, apart from its value, so
        // an explicit default still counts as set.
        has.Horizontal = reader.HasAttribute(u"horizontal");
        a.HAlignment = HAlignmentOf(reader.GetAttribute(u"horizontal"), THDzvAlignment::General);
        has.Vertical = reader.HasAttribute(u"vertical");
        a.VAlignment = VAlignmentOf(reader.GetAttribute(u"vertical"), TVDzvAlignment::Bottom);
        has.TextRotation = reader.HasAttribute(u"textRotation");
        // Unlike ReadXf, a textRotation out of range is clamped to 0..255, not reset.
        a.Rotation = static_cast<uint8_t>(std::clamp(reader.GetAttributeAsInt(u"textRotation", 0), 0, 255));
        has.WrapText = reader.HasAttribute(u"wrapText");
        a.WrapText = reader.GetAttributeAsBool(u"wrapText", false);
        has.Indent = reader.HasAttribute(u"indent");
        a.Indent = static_cast<uint8_t>(std::clamp(reader.GetAttributeAsInt(u"indent", 0), 0, 250));
        has.JustifyLastLine = reader.HasAttribute(u"justifyLastLine");
        a.JustifyLastLine = reader.GetAttributeAsBool(u"justifyLastLine", false);
        has.ShrinkToFit = reader.HasAttribute(u"shrinkToFit");
        a.ShrinkToFit = reader.GetAttributeAsBool(u"shrinkToFit", false);
        has.ReadingOrder = reader.HasAttribute(u"readingOrder");
        a.ReadingOrder = static_cast<uint8_t>(std::clamp(reader.GetAttributeAsInt(u"readingOrder", 0), 0, 2));
        has.RelativeIndent = reader.HasAttribute(u"relativeIndent");
        a.RelativeIndent = reader.GetAttributeAsInt(u"relativeIndent", 0);
        Skip(reader);
        break;
      }
      case xmltag::protection:
        dxf->ApplyProtection.Locked = reader.HasAttribute(u"locked");
        // When the attribute is absent, locked is stored as true and hidden as false, with their
        // presence flags false.
        dxf->Protection.Locked = reader.GetAttributeAsBool(u"locked", true);
        dxf->ApplyProtection.Hidden = reader.HasAttribute(u"hidden");
        dxf->Protection.Hidden = reader.GetAttributeAsBool(u"hidden", false);
        Skip(reader);
        break;
      default:
        // Any other child is kept as raw XML with the format.
        AddFutureStorage(dxf->KeptData, std::make_unique<TFutureStorageRecord>(reader.ReadOuterXml()));
        break;
    }
  });
  return dxf;
}

void TXlsxRecordLoader::ReadCellStyles() {
  TWorkbookGlobals& g = *book_->Globals;
  bool first = true;
  ReadChildren(reader_, [&] {
    if (LookupStyleItem(reader_.GetTagName()) != xmltag::cellStyle) {
      Skip(reader_);
      return;
    }
    // Styles are cleared only when the package has a cellStyle.
    if (first) {
      g.Styles.Clear();
      first = false;
    }
    const int32_t xfId = reader_.GetAttributeAsInt(u"xfId", 0);
    const int32_t builtinId = reader_.GetAttributeAsInt(u"builtinId", -1);
    const int32_t level = reader_.GetAttributeAsInt(u"iLevel", -1);
    const plat::UString name = reader_.GetAttribute(u"name");
    // A style whose xfId is outside the style formats is dropped.
    if (xfId >= 0 && xfId < g.StyleXFs.Count()) {
      // builtinId 0..53 makes a built-in style, with level 255 when iLevel is absent. Any other id
      // needs a non-empty name and becomes a user style, so a nameless style with no valid
      // built-in id is dropped.
      if (builtinId >= 0 && builtinId <= 53)
        g.Styles.Add(TStyleRecord::CreateBuiltIn(builtinId, xfId, level < 0 ? 255 : level));
      else if (!name.empty())
        g.Styles.Add(TStyleRecord::CreateUser(name, xfId));
    }
    Skip(reader_);
  });
}

void TXlsxRecordLoader::ReadColors() {
  TWorkbookGlobals& g = *book_->Globals;
  ReadChildren(reader_, [&] {
    if (LookupStyleItem(reader_.GetTagName()) != xmltag::indexedColors) {
      Skip(reader_);
      return;
    }
    int32_t n = 0;
    ReadChildren(reader_, [&] {
      if (LookupStyleItem(reader_.GetTagName()) == xmltag::rgbColor) {
        // The first eight indexed colors are passed over. Entries 8..63 set palette slot n-8 and
        // later ones are ignored, so the tenth rgbColor (n = 9) sets slot 1.
        if (n >= 8 && n < 64) {
          // Alpha is forced opaque, whatever the file stored.
          const uint32_t argb = static_cast<uint32_t>(reader_.GetAttributeAsHex(u"rgb", 0)) | 0xFF000000u;
          g.SetPaletteColor(n - 8, TUIColor::FromArgb(argb));
        }
        // n counts rgbColor elements only, so other children do not shift the slots.
        ++n;
      }
      Skip(reader_);
    });
  });
}

// Shared strings part.

void TXlsxRecordLoader::ReadSharedStrings() {
  TWorkbookGlobals& g = *book_->Globals;
  // The index list is cleared first, so the first si of the part is index 0, which s cells name.
  g.SST.ClearIndexList();
  reader_.SelectSharedStringsPart();
  while (reader_.NextTag()) {
    if (reader_.IsEndTag()) continue;
    if (LookupSharedStrings(reader_.GetTagName()) != xmltag::sst) {
      Skip(reader_);
      continue;
    }
    ReadChildren(reader_, [&] {
      if (LookupSharedStrings(reader_.GetTagName()) == xmltag::si)
        g.SST.AddXlsxString(book_->Workbook, reader_.ReadRichString(g.FormatTables().ColorWorkbook()));
      else
        Skip(reader_);
    });
  }
}

// Sheet parts.

void TXlsxRecordLoader::ReadSheetAt(int32_t sheetIndex) {
  try {
    ReadSheet(sheetIndex);
  } catch (...) {
    // A refusal names the sheet it stopped in (and, from the readers of
    // its parts, the cell or element).
    DzvRethrowAt(DzvSheetPlace(book_->Globals->GetSheetName(sheetIndex)));
  }
}

void TXlsxRecordLoader::ReadSheet(int32_t sheetIndex) {
  // The relationship id is trimmed. An empty one leaves the sheet as the blank worksheet
  // CreateSheets made.
  const plat::UString relId = plat::Trim(sheets_[sheetIndex].RelId);
  if (relId.empty()) return;
  reader_.SelectMainRelatedPartById(relId);
  // Sheets take the choices of the 2009 and 2010 extensions (controls,
  // embedded objects) over their fallbacks.
  struct TLevel {
    TOpenXmlReader& Reader;
    explicit TLevel(TOpenXmlReader& reader) : Reader(reader) { Reader.PushFileFormat(TSpreadsheetFormat::v2013); }
    // The destructor pops the format, so the reader's format stack is restored even when the sheet
    // read raises.
    ~TLevel() { Reader.PopFileFormat(); }
  } level(reader_);
  while (reader_.NextTag()) {
    if (reader_.IsEndTag()) continue;
    const int32_t root = LookupSheetRoot(reader_.GetLocalName());
    // A root in this namespace is read as a macro sheet, whatever its local name.
    const bool office2006 = reader_.GetNamespaceUri() == kOffice2006MainNamespace;
    TWorkbookGlobals* g = book_->Globals.get();
    if (root == xmltag::worksheet && !office2006) {
      ReadSheetElements(book_->Sheet(sheetIndex), sheetIndex);
    } else if (root == xmltag::dialogsheet && !office2006) {
      book_->Sheet(sheetIndex).SheetGlobals.Options.Dialog = true;
      ReadSheetElements(book_->Sheet(sheetIndex), sheetIndex);
    } else if (root == xmltag::chartsheet && !office2006) {
      // A chart sheet replaces the created worksheet with a chart object, given a new sheet id and
      // completed defaults before its elements are read.
      auto chart = std::make_unique<TDzvChart>(g, false);
      chart->SheetId = NewSheetGuid();
      chart->CompleteDefaults();
      book_->Sheets.SetSheet(sheetIndex, std::move(chart));
      ReadChartSheetElements(book_->Sheet(sheetIndex), sheetIndex);
    } else if (root == xmltag::macrosheet || office2006) {
      // Excel 4 macro sheets: a macrosheet root, or any root of the Office
      // 2006 Excel namespace.
      auto macro = std::make_unique<TMacroSheet>(g);
      macro->SheetId = NewSheetGuid();
      macro->CompleteDefaults();
      book_->Sheets.SetSheet(sheetIndex, std::move(macro));
      ReadSheetElements(book_->Sheet(sheetIndex), sheetIndex);
    } else {
      // Any other root keeps a placeholder sheet, and its content is skipped.
      auto kept = std::make_unique<TDzvUnsupportedSheet>(g);
      kept->SheetId = NewSheetGuid();
      kept->CompleteDefaults();
      book_->Sheets.SetSheet(sheetIndex, std::move(kept));
      Skip(reader_);
    }
  }
}

void TXlsxRecordLoader::ReadChartSheetElements(TSheet& sheet, int32_t sheetIndex) {
  const TXlsxFrameReadContext frame = FrameReadContext();
  SetSheetFrameReadDefaults(sheet);
  std::vector<plat::UString> drawingIds;
  ReadChildren(reader_, [&] {
    // Drawings are only recorded while the frame elements are read, and read afterwards. None are
    // read in virtual mode.
    if (LookupSheetChild(reader_.GetTagName()) == xmltag::drawing) {
      if (!virtualReader_) drawingIds.push_back(plat::Trim(reader_.GetRelAttribute(u"id")));
      Skip(reader_);
      return;
    }
    if (!ReadSheetFrameElement(reader_, sheet, frame)) Skip(reader_);
  });
  for (const plat::UString& relId : drawingIds) ReadDrawingPart(sheetIndex, relId);
  // The drawing reader is finished for the sheet only if it was made.
  if (drawings_) drawings_->FinishSheet(sheetIndex);
}

void TXlsxRecordLoader::ReadSheetElements(TSheet& sheet, int32_t sheetIndex) {
  const TXlsxFrameReadContext frame = FrameReadContext();
  SetSheetFrameReadDefaults(sheet);
  // Conditional formats are cleared before reading, so the sheet holds only the package's rules.
  sheet.CondFmts->Clear();
  TConditionalFormatDXFList& condFmts = sheet.CondFmts->List;
  TXlsxCondFmtReadContext condFmtContext;
  condFmtContext.Workbook = formulas_;
  condFmtContext.Dxfs = &book_->Globals->DXFs;
  // Differential formats inside x14 rules are read with this loader's dxf reader.
  condFmtContext.ReadDxf = [this](TOpenXmlReader& reader) { return ReadDxf(reader); };
  // The related parts first: formulas of the sheet data name its tables,
  // the bare form ("[Amount]") by the table holding the cell.
  if (!virtualReader_) {
    ReadXlsxKeptSheetParts(reader_, sheet);
    ReadXlsxSheetPivotTables(reader_, sheet);
  }
  std::vector<plat::UString> legacyDrawings;
  std::vector<plat::UString> legacyDrawingsHF;
  std::vector<plat::UString> drawingIds;
  // Collects the legacy objects (comment boxes, controls) of the VML drawings and control entries.
  // It is handed to the drawing reader at the end.
  TLegacyInfo legacy;
  const auto readChild = [&] {
    switch (LookupSheetChild(reader_.GetTagName())) {
      case xmltag::autoFilter: ReadAutoFilter(sheet, sheetIndex); break;
      case xmltag::dimension: ReadDimension(sheet); break;
      case xmltag::sheetData: ReadSheetData(sheet, sheetIndex); break;
      case xmltag::mergeCells: ReadMergeCells(sheet); break;
      case xmltag::dataValidations: {
        // Validations take the sheet's context and the loader's formula workbook for their
        // formulas.
        TDataValidationContext context = sheet.DataValidationContext(sheetIndex);
        context.Workbook = formulas_;
        ReadXlsxDataValidations(reader_, sheet, context);
        break;
      }
      case xmltag::conditionalFormatting:
        ReadXlsxConditionalFormatting(reader_, condFmts, condFmtContext, false);
        break;
      case xmltag::extLst: ReadSheetExtLst(sheet, sheetIndex, condFmts, condFmtContext); break;
      case xmltag::drawing:
        if (!virtualReader_) {
          // The part's objects join the sheet's drawing once the legacy
          // drawings are read; the element and its parts are kept until
          // then (and for good without the drawing reader).
          drawingIds.push_back(plat::Trim(reader_.GetRelAttribute(u"id")));
          TXlsxKeptElement place;
          if (XlsxKeptElementPlace(reader_.GetLocalName(), place))
            ReadXlsxKeptSheetElement(reader_, sheet, place);
          else
            Skip(reader_);
        } else {
          Skip(reader_);
        }
        break;
      case xmltag::legacyDrawing:
      case xmltag::legacyDrawingHF:
        // The local name decides which list takes the id, since both tags share a case.
        if (!virtualReader_)
          (reader_.GetLocalName() == u"legacyDrawing" ? legacyDrawings : legacyDrawingsHF)
              .push_back(plat::Trim(reader_.GetRelAttribute(u"id")));
        // Both legacy drawing elements are also kept like the other related elements below.
        [[fallthrough]];
      case xmltag::drawingHF:
      case xmltag::picture:
      case xmltag::oleObjects:
      case xmltag::controls:
      case xmltag::tableParts: {
        TXlsxKeptElement place;
        if (!virtualReader_ && XlsxKeptElementPlace(reader_.GetLocalName(), place)) {
          ReadXlsxKeptSheetElement(reader_, sheet, place);
          // The entries of embedded objects and controls are read from the
          // kept element as well: the sheet's drawing joins them with its
          // objects.
          if (place == TXlsxKeptElement::OleObjects || place == TXlsxKeptElement::Controls)
            ReadControlEntries(sheet, sheetIndex, place, legacy);
        } else {
          Skip(reader_);
        }
        break;
      }
      default:
        if (!ReadSheetFrameElement(reader_, sheet, frame)) Skip(reader_);
        break;
    }
  };
  ReadChildren(reader_, [&] {
    // After a virtual stop, every remaining child is skipped unread.
    if (VirtualStop()) return Skip(reader_);
    // A refusal names the element it stopped in, unless the reader of a
    // cell in it named the cell.
    const plat::UString element(reader_.GetLocalName());
    try {
      readChild();
    } catch (...) {
      DzvRethrowAt(u"element <" + element + u">", true);
    }
  });
  // The legacy drawings (comment boxes, controls), then the drawings whose
  // controls join the legacy objects, then the comments.
  auto readDrawings = [&](const TCommentLocator* comments) {
    // The pointers are visible to ReadDrawingPart only for this loop. They are cleared on the way
    // out, also when a drawing part raises.
    legacy_ = &legacy;
    comments_ = comments;
    try {
      for (const plat::UString& relId : drawingIds) ReadDrawingPart(sheetIndex, relId);
    } catch (...) {
      legacy_ = nullptr;
      comments_ = nullptr;
      throw;
    }
    legacy_ = nullptr;
    comments_ = nullptr;
    // Legacy objects go to the drawing reader only when there are any and a drawing reader exists.
    if (legacy.ObjProps.Count() > 0)
      if (IXlsxDrawingReader* drawings = SheetDrawingReader()) drawings->AddLegacyObjects(sheetIndex, legacy);
    if (drawings_) drawings_->FinishSheet(sheetIndex);
  };
  // The header and footer pictures first.
  for (const plat::UString& relId : legacyDrawingsHF)
    ReadXlsxHeaderFooterVml(reader_, relId, book_->Globals->FormatTables().ColorWorkbook(),
                            [&](int32_t page, int32_t section, const THeaderOrFooterImageProperties& properties,
                                const plat::TBytes& picture, TXlsImgType imageType) {
                              book_->SetHeaderFooterImage(sheetIndex, page, section, properties, picture,
                                                          static_cast<int32_t>(imageType));
                            });
  // In virtual mode no legacy parts are read; drawings are still finished, with no comment
  // locator.
  if (virtualReader_)
    readDrawings(nullptr);
  else
    ReadXlsxSheetLegacyParts(reader_, sheet, book_->Workbook, book_->Globals->FormatTables().ColorWorkbook(),
                             legacyDrawings, legacy, readDrawings);
  // The model holds the drawing from now on: a save writes its part.
  if (!virtualReader_ && SheetDrawingReader() != nullptr) DropXlsxKeptSheetElements(sheet, TXlsxKeptElement::Drawing);
  // The model holds the header and footer pictures, the background picture,
  // the embedded objects and the controls from now on: their kept elements
  // and parts go.
  if (!virtualReader_ && !reader_.Namespaces().Strict()) {
    if (ReadXlsxSheetBackground(sheet)) DropXlsxKeptSheetElements(sheet, TXlsxKeptElement::Picture);
    DropXlsxKeptSheetElements(sheet, TXlsxKeptElement::LegacyDrawingHF);
    if (SheetDrawingReader() != nullptr) {
      DropXlsxKeptSheetElements(sheet, TXlsxKeptElement::OleObjects);
      DropXlsxKeptSheetElements(sheet, TXlsxKeptElement::Controls);
    }
  }
  // Rule ids are released once every rule of the sheet is read.
  condFmts.FreeRuleIds();
  // The rules name the workbook's differential formats as read; the sheet
  // keeps its own.
  TDXFRecordList& read = book_->Globals->DXFs;
  for (int32_t b = 0; b < condFmts.GetCount(); ++b)
    for (auto& rule : condFmts.GetItem(b).Rules) {
      // Rules without a format keep -1. An index past the workbook's list becomes -1: with 3
      // formats read, index 5 drops its format.
      if (rule->DxfIndex < 0) continue;
      if (rule->DxfIndex >= read.Count()) {
        rule->DxfIndex = -1;
        continue;
      }
      // The rule takes a clone, so the sheet's list owns its copy apart from the workbook's, and
      // the index becomes the one FindOrAdd returns.
      std::unique_ptr<TBaseRecord> copy = read.GetItem(rule->DxfIndex)->Clone(nullptr);
      bool existed = false;
      rule->DxfIndex = sheet.CondFmts->Dxfs.FindOrAdd(
          std::unique_ptr<TDXFRecord>(static_cast<TDXFRecord*>(copy.release())), existed);
    }
}

namespace {

// Slicer lists and timeline references name parts of the sheet that are not
// kept: such items are left out rather than written with dangling ids.
bool NamesRelatedParts(plat::UStringView uri) {
  static constexpr const char16_t* kUris[] = {u"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}",
                                              u"{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}",
                                              u"{7E03D99C-DC04-49d9-9315-930204A7B6E9}"};
  // The uri is compared without regard to case.
  for (const char16_t* known : kUris)
    if (plat::SameText(uri, known)) return true;
  return false;
}

bool HoldsRelationshipIds(plat::UStringView xml) {
  // A plain text search for the relationships namespace used as an attribute value, in either
  // spelling. A match anywhere in the element counts.
  return xml.find(u"/officeDocument/2006/relationships\"") != plat::UStringView::npos ||
         xml.find(u"/officeDocument/relationships\"") != plat::UStringView::npos;
}

void KeepExtension(TSheet& sheet, plat::UStringView xml, plat::UString uri) {
  // Storage for kept extensions is made on first use.
  if (!sheet.KeptExtensions) sheet.KeptExtensions = std::make_unique<TFutureStorage>();
  sheet.KeptExtensions->Add(std::make_unique<TWorkbookOrSheetExtLstRecord>(xml, std::move(uri)));
}

}  // namespace

// The x14 forms of conditional formats and data validations are read;
// every other item of the list is kept as it stands.
void TXlsxRecordLoader::ReadSheetExtLst(TSheet& sheet, int32_t sheetIndex, TConditionalFormatDXFList& condFmts,
                                        const TXlsxCondFmtReadContext& condFmtContext) {
  ReadChildren(reader_, [&] {
    if (reader_.GetLocalName() != u"ext") {
      const plat::UString xml = reader_.ReadOuterXml();
      // Non-ext children are kept with an empty uri, unless they name relationships.
      if (!HoldsRelationshipIds(xml)) KeepExtension(sheet, xml, plat::UString());
      return;
    }
    const plat::UString uri = reader_.GetAttribute(u"uri");
    // x14 conditional formats are read in their extended form, the true argument, into the same
    // list as the plain ones.
    if (plat::SameText(uri, kX14CondFmtExtUri)) {
      ReadChildren(reader_, [&] {
        if (reader_.GetLocalName() != u"conditionalFormattings") return Skip(reader_);
        ReadChildren(reader_, [&] {
          if (reader_.GetLocalName() != u"conditionalFormatting") return Skip(reader_);
          ReadXlsxConditionalFormatting(reader_, condFmts, condFmtContext, true);
        });
      });
    } else if (plat::SameText(uri, kX14ValidationExtUri)) {
      ReadChildren(reader_, [&] {
        if (reader_.GetLocalName() != u"dataValidations") return Skip(reader_);
        TDataValidationContext context = sheet.DataValidationContext(sheetIndex);
        context.Workbook = formulas_;
        // x14 validations go through the same reader with the extended flag set.
        ReadXlsxDataValidations(reader_, sheet, context, true);
      });
    } else if (virtualReader_ || !ReadXlsxSheetSlicerExt(reader_, sheet, uri)) {
      const plat::UString xml = reader_.ReadOuterXml();
      if (!NamesRelatedParts(uri) && !HoldsRelationshipIds(xml)) KeepExtension(sheet, xml, uri);
    }
  });
}

TXlsxFrameReadContext TXlsxRecordLoader::FrameReadContext() const {
  TXlsxFrameReadContext context;
  TWorkbookGlobals& g = *book_->Globals;
  // Row heights default from the workbook's default font. Digit width is set only when the
  // workbook gives row and column sizes, and is rounded.
  context.Colors = g.FormatTables().ColorWorkbook();
  context.DefaultFontRowHeight = ExcelMetrics::FontRowHeight(g.GetDefaultFont());
  if (book_->Workbook)
    if (IRowColSize* sizes = book_->Workbook->GetRowColSize())
      context.DigitWidth = plat::Round(ExcelMetrics::DefaultCharWidth(*sizes, false));
  return context;
}

void TXlsxRecordLoader::ReadMergeCells(TSheet& sheet) {
  ReadChildren(reader_, [&] {
    if (LookupSheetChild(reader_.GetTagName()) == xmltag::mergeCell && reader_.HasAttribute(u"ref")) {
      // Ranges that cannot be read or that leave the sheet are passed over without raising.
      const TXlsCellRange range = reader_.GetAttributeAsRange(u"ref", false);
      if (!range.IsNull() && range.Top >= 0 && range.Left >= 0 && range.Bottom <= kMaxXlsxRow &&
          range.Right <= kMaxXlsxCol)
        sheet.MergedCells.AddRange(range);
    }
    Skip(reader_);
  });
}

// The filter range goes into the sheet's filter database name; the
// filtered columns and sort state are kept as read.
void TXlsxRecordLoader::ReadAutoFilter(TSheet& sheet, int32_t sheetIndex) {
  TXlsCellRange range = TXlsCellRange::Null();
  // Without ref the range stays null and the filter is not set.
  if (reader_.HasAttribute(u"ref")) range = reader_.GetAttributeAsRange(u"ref", false);
  const bool valid = !range.IsNull() && range.Top >= 0 && range.Left >= 0 && range.Bottom <= kMaxXlsxRow &&
                     range.Right <= kMaxXlsxCol && range.Top <= range.Bottom && range.Left <= range.Right;
  TAutoFilter& filter = sheet.SortAndFilter.AutoFilter;
  std::unique_ptr<TFutureStorage> kept;
  // Children are consumed before the check, so the reader is past the element even when the range
  // is refused.
  ReadChildren(reader_, [&] {
    AddFutureStorage(kept, std::make_unique<TFutureStorageRecord>(reader_.ReadOuterXml()));
  });
  // Also refused: ranges with top after bottom or left after right. The kept children then go with
  // the local.
  if (!valid) return;
  sheet.SetAutoFilterRange(sheetIndex, range);
  filter.FutureStorage = std::move(kept);
}

// The used range the file announces; the cells come in sheetData, which
// then fills storage taken at once. A claim is believed no further than the
// sheet part's bytes go, and all sheets share one bound.
void TXlsxRecordLoader::ReadDimension(TSheet& sheet) {
  // In virtual mode nothing is reserved; the cells go elsewhere.
  if (!virtualReader_ && reader_.HasAttribute(u"ref")) {
    const TXlsCellRange range = reader_.GetAttributeAsRange(u"ref", false);
    // The budget shrinks by what ReserveCells says it took.
    if (ValidRange(range))
      dimensionBudget_ -= sheet.Cells->ReserveCells(range, reader_.CurrentPartSize(), dimensionBudget_);
  }
  Skip(reader_);
}

void TXlsxRecordLoader::ReadSheetData(TSheet& sheet, int32_t sheetIndex) {
  // Each sheetData gets fresh state, so shared formulas do not cross sheets.
  TSheetReadState state;
  ReadChildren(reader_, [&] {
    if (!VirtualStop() && reader_.GetTagChar() == 0 && reader_.GetLocalName() == u"row")
      ReadRow(sheet, sheetIndex, state);
    else
      Skip(reader_);
  });
}

void TXlsxRecordLoader::ReadRow(TSheet& sheet, int32_t sheetIndex, TSheetReadState& state) {
  TCellList& cells = *sheet.Cells;
  // A missing r gives the row after the previous one: after 0-based row 4 (row 5), the default is
  // 6.
  const int32_t r = reader_.GetAttributeAsInt(u"r", state.PreviousRow + 2);
  // Rows before 1 or past the last row raise and abandon the load.
  if (r < 1 || r - 1 > kMaxXlsxRow) RaiseInvalid();
  const int32_t row = r - 1;
  state.PreviousRow = row;
  state.PreviousCol = -1;
  const bool customFormat = reader_.GetAttributeAsBool(u"customFormat", false);
  const bool customHeight = reader_.GetAttributeAsBool(u"customHeight", false);
  const bool hidden = reader_.GetAttributeAsBool(u"hidden", false);
  const bool collapsed = reader_.GetAttributeAsBool(u"collapsed", false);
  // The outline level keeps its low three bits, 0..7.
  const int32_t outline = reader_.GetAttributeAsInt(u"outlineLevel", 0) & 7;
  int32_t xf = reader_.GetAttributeAsInt(u"s", 0);
  // The row format counts only with customFormat and a valid index; otherwise it is 0.
  if (!customFormat || xf < 0 || xf >= book_->Globals->CellXFs.Count()) xf = 0;
  const bool hasHeight = reader_.HasAttribute(u"ht");
  // A row record is made only when some attribute differs from a plain row.
  if (customFormat || customHeight || hidden || collapsed || outline > 0 || hasHeight) {
    int32_t height = 255;
    if (hasHeight) {
      // Heights are stored in twentieths of a point: ht="15" gives 300. NaN and negative heights
      // give 0, heights above 8192 are cut to 8192, and a record without ht gets 255.
      const double ht = reader_.GetAttributeAsDouble(u"ht", 12.75) * 20;
      height = std::isnan(ht) || ht < 0 ? 0 : ht > 8192 ? 8192 : static_cast<int32_t>(std::nearbyint(ht));
    }
    // A row record already present is kept; the first definition of a row wins.
    if (!virtualReader_ && !cells.HasRowRecord(row))
      cells.SetRowRecord(row, TRowRecord::CreateFromValues(xf, reader_.GetAttributeAsBool(u"thickBot", false),
                                                           reader_.GetAttributeAsBool(u"thickTop", false),
                                                           reader_.GetAttributeAsBool(u"ph", false), outline, hidden,
                                                           collapsed, customHeight, height, customFormat));
  }
  ReadChildren(reader_, [&] {
    if (!VirtualStop() && reader_.GetTagChar() == u'c') {
      try {
        ReadCell(sheet, sheetIndex, row, state);
      } catch (...) {
        // The cell read last is the one the refusal stopped at.
        DzvRethrowAt(DzvCellPlace(row, state.PreviousCol), true);
      }
    } else {
      Skip(reader_);
    }
  });
}

namespace {

// Trace number used for error texts read as #N/A.
constexpr int32_t kUnknownErrorTextTrace = 0x0703;

// An error text of the file; one this engine does not know (gnumeric writes
// texts of its own) reads as #N/A, with a trace naming the cell.
int32_t CellErrorOfText(const plat::UString& text, const plat::UString& sheetName, int32_t row, int32_t col) {
  const int32_t code = FormulaErrorFromText(text, false);
  // An unknown text comes back as ErrNA. The trace is written only when the text is not #N/A
  // itself and a listener is present.
  if (code == ErrNA && text != FormulaErrorText(ErrNA) && DudoZovTrace::HasListener())
    DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
        kUnknownErrorTextTrace, u"The error \"" + text + u"\" of cell " + sheetName + u"!" +
                                    TCellAddress::Create(row + 1, col + 1).GetCellRef() + u" is read as #N/A."));
  return code;
}

constexpr int32_t kUnreadableFormulaTrace = 0x0704;

// A cell formula the parser refused: the cell keeps the value the file
// holds for it, and the trace names the cell and why.
void TraceUnreadableFormula(const plat::UString& sheetName, int32_t row, int32_t col, const plat::UString& reason) {
  if (!DudoZovTrace::HasListener()) return;
  plat::UString text = u"The formula of the cell " + QuoteSheetName(sheetName) + u"!" +
                       TCellAddress::Create(row + 1, col + 1).GetCellRef() + u" cannot be read";
  if (!reason.empty()) text += u" (" + reason + u")";
  DudoZovTrace::Write(
      std::make_unique<TDudoZovErrorInfo>(kUnreadableFormulaTrace, text + u": the cell keeps its value only."));
}

}  // namespace

void TXlsxRecordLoader::ReadCell(TSheet& sheet, int32_t sheetIndex, int32_t row, TSheetReadState& state) {
  TWorkbookGlobals& g = *book_->Globals;
  TCellList& cells = *sheet.Cells;
  int32_t col = -1;
  if (const plat::UString& ref = reader_.GetAttribute(u"r"); !ref.empty()) col = ColumnOfReference(ref);
  // A missing or unreadable r takes the column after the previous cell, so cells of a row without
  // r land in columns 0, 1, 2.
  if (col < 0) col = state.PreviousCol + 1;
  state.PreviousCol = col;
  // Columns past the last raise; ColumnOfReference never returns one, but PreviousCol + 1 can.
  if (col > kMaxXlsxCol) RaiseInvalid();
  int32_t xf = reader_.GetAttributeAsInt(u"s", 0);
  // A format index outside the cell formats falls back to 0.
  if (xf < 0 || xf >= g.CellXFs.Count()) xf = 0;
  const plat::UString& type = reader_.GetAttribute(u"t");
  const bool typeEmpty = type.empty();
  const int32_t typeToken = typeEmpty ? 0 : LookupCellType(type);
  // An empty element is a blank cell with its format; the reader is moved past it here.
  if (reader_.IsEmptyTag()) {
    reader_.NextTag();
    StoreValueCell(cells, sheetIndex, row, TCell::Create(col, xf, TBlankRecord::Shared()), state.MultiCellRange);
    return;
  }

  // The value text, in storage kept from cell to cell.
  plat::UString& valueText = cellText_;
  valueText.clear();
  bool hasValue = false;
  // An inline string, read into an item kept from cell to cell.
  bool hasInline = false;
  // The inline string item is made once and reused for every cell.
  if (!inlineItem_) inlineItem_ = std::make_unique<TxSSTRecord>();
  TxSSTRecord& inlineItem = *inlineItem_;
  // The formula: its kind, text and attributes.
  bool hasFormula = false;
  plat::UString formulaType, formulaText, formulaRef;
  int32_t sharedIndex = -1;
  bool ca = false, aca = false, bx = false;
  bool dtr = false, dt2D = false, del1 = false, del2 = false;
  plat::UString r1, r2;

  // The raw tag name marks where this cell's content ends.
  const plat::UString tag(reader_.GetRawTagName());
  // The fast path takes a lone v child's text at once. Otherwise the reader steps into the
  // children.
  if (reader_.TryAppendChildText(u'v', valueText))
    hasValue = true;
  else
    reader_.NextTag();
  while (!reader_.AtEndTag(tag)) {
    // Running out of input inside a cell raises rather than looping.
    if (reader_.Eof()) RaiseInvalid();
    const char16_t ch = reader_.GetTagChar();
    if (ch == u'v') {
      // When there are several v children, the last one wins.
      valueText.clear();
      reader_.AppendElementText(valueText);
      hasValue = true;
    } else if (ch == u'f') {
      hasFormula = true;
      formulaType = reader_.GetAttribute(u"t");
      formulaRef = reader_.GetAttribute(u"ref");
      sharedIndex = reader_.GetAttributeAsInt(u"si", -1);
      ca = reader_.GetAttributeAsBool(u"ca", false);
      aca = reader_.GetAttributeAsBool(u"aca", false);
      bx = reader_.GetAttributeAsBool(u"bx", false);
      dtr = reader_.GetAttributeAsBool(u"dtr", false);
      dt2D = reader_.GetAttributeAsBool(u"dt2D", false);
      del1 = reader_.GetAttributeAsBool(u"del1", false);
      del2 = reader_.GetAttributeAsBool(u"del2", false);
      r1 = reader_.GetAttribute(u"r1");
      r2 = reader_.GetAttribute(u"r2");
      // Every attribute is taken before the element text is read, since reading the text moves the
      // reader.
      formulaText = reader_.ReadElementText();
    } else if (reader_.GetLocalName() == u"is") {
      // The reused item is emptied first, so no text or runs of an earlier cell remain.
      inlineItem.Text.clear();
      inlineItem.Runs.clear();
      inlineItem.ReadContent(reader_);
      hasInline = true;
    } else {
      Skip(reader_);
    }
  }
  const bool dates1904 = g.Dates1904;

  // The formula record, when there is one.
  std::unique_ptr<TFormulaRecord> formula;
  TXlsCellRange arrayRange = TXlsCellRange::Null();
  TXlsCellRange tableRange = TXlsCellRange::Null();
  if (hasFormula) {
    // A formula without t is a normal formula.
    const int32_t kind = formulaType.empty() ? xmltag::normal : LookupFormulaType(formulaType);
    auto rangeOf = [&](const plat::UString& text) {
      // Ranges naming a sheet are refused.
      if (text.find(u'!') != plat::UString::npos) RaiseInvalid();
      TXlsCellRange range;
      // Trace for "D4:B2": the first part gives column 3, row 3, the second gives column 1, row 1,
      // and the range is rows 1..3, columns 1..3, as for "B2:D4".
      const size_t colon = text.find(u':');
      const int32_t c1 = ColumnOfReference(text);
      auto rowOf = [](plat::UStringView part) {
        int64_t n = 0;
        bool any = false;
        for (char16_t ch : part) {
          if (ch >= u'0' && ch <= u'9') {
            n = n * 10 + (ch - u'0');
            any = true;
            // Digits are gathered from the whole part, letters skipped. A row past the last gives
            // -1 at once, so the number cannot overflow.
            if (n > kMaxXlsxRow + 1) return -1;
          }
        }
        return any && n >= 1 ? static_cast<int32_t>(n - 1) : -1;
      };
      const plat::UStringView first = plat::UStringView(text).substr(0, colon);
      const int32_t row1 = rowOf(first);
      int32_t c2 = c1, row2 = row1;
      if (colon != plat::UString::npos) {
        const plat::UStringView second = plat::UStringView(text).substr(colon + 1);
        c2 = ColumnOfReference(second);
        row2 = rowOf(second);
      }
      if (c1 < 0 || c2 < 0 || row1 < 0 || row2 < 0) RaiseInvalid();
      range = TXlsCellRange::Create(std::min(row1, row2), std::min(c1, c2), std::max(row1, row2), std::max(c1, c2));
      const int64_t size = (static_cast<int64_t>(range.Bottom) - range.Top + 1) * (range.Right - range.Left + 1);
      // A range with more cells than kMaxRangeCells raises before any member cell is made.
      if (size > kMaxRangeCells) RaiseInvalid();
      return range;
    };
    const int32_t options = ca ? 1 : 0;
    if (kind == xmltag::dataTable) {
      tableRange = rangeOf(formulaRef);
      // A data table's cell holds only a table token naming the range's top-left cell.
      formula = TFormulaRecord::CreateFromTokens(row, false, 0, TSingleFormulaValue(), nullptr,
                                                 SingleToken(MakeToken<TTableToken>(tableRange.Top, tableRange.Left)),
                                                 TXlsCellRange::Null(), col, options);
      auto table = std::make_unique<TTableRecord>();
      table->FirstRow = tableRange.Top;
      table->LastRow = tableRange.Bottom;
      table->FirstCol = tableRange.Left;
      table->LastCol = tableRange.Right;
      uint16_t flags = 0;
      if (ca) flags |= TTableRecord::kAlwaysCalc;
      if (dtr) flags |= TTableRecord::kRowInput;
      if (dt2D) flags |= TTableRecord::kTwoInputs;
      if (del1) flags |= TTableRecord::kDeleted1;
      if (del2) flags |= TTableRecord::kDeleted2;
      table->OptionFlags = flags;
      auto cellOf = [&](const plat::UString& text, bool deleted, int32_t& r, int32_t& c) {
        r = -1;
        c = -1;
        // A deleted or missing input cell is stored as -1, -1.
        if (deleted || text.empty()) return;
        const TCellAddress address = TCellAddress::CreateFromText(text);
        r = address.Row - 1;
        c = address.Col - 1;
      };
      cellOf(r1, del1, table->RowInputRow, table->RowInputCol);
      cellOf(r2, del2, table->ColInputRow, table->ColInputCol);
      formula->SetTable(std::move(table));
    } else if (kind == xmltag::shared && sharedIndex >= 0 && state.Shared.count(sharedIndex) > 0) {
      // A follower clones the master's relative tokens and fixes them at its own cell, for example
      // one row below the master's references.
      const TSheetReadState::TShared& master = state.Shared[sharedIndex];
      auto tokens = master.Tokens->Clone(false, nullptr);
      TTokenManipulator::ConvertNTokens(*tokens, row, col, FormatKindCurrent);
      formula = TFormulaRecord::CreateFromTokens(row, false, 0, TSingleFormulaValue(), nullptr, std::move(tokens),
                                                 TXlsCellRange::Null(), col, options);
    } else if (!formulaText.empty()) {
      // A shared formula with text and an si it has not met is a master; its relative tokens are
      // kept for its followers.
      const bool sharedMaster = kind == xmltag::shared && sharedIndex >= 0;
      // An array without ref covers only its own cell.
      if (kind == xmltag::array) arrayRange = rangeOf(formulaRef.empty() ? TCellAddress::Create(row + 1, col + 1).GetCellRef() : formulaRef);
      plat::UString text = formulaText;
      // A leading "=" is dropped, so the parser always sees one.
      if (!text.empty() && text[0] == u'=') text.erase(0, 1);
      TFormulaConvertTextToInternal parser(formulas_, u"=" + text, sheetIndex + 1,
                                           kind == xmltag::array ? 2 : 0);
      parser.SetBaseCell(row + 1, col + 1);
      parser.RelativeForms = sharedMaster;
      parser.SetPendingStructRefs(pendingStructRefs_.get());
      if (sheet.GetSheetKind() == skMacro) parser.SetMacroSheet();
      const size_t pendingBefore = pendingStructRefs_->size();
      std::unique_ptr<TParsedTokenList> tokens;
      try {
        parser.Parse();
        tokens = parser.TakeParsedTokens();
      } catch (const EDudoZovException& e) {
        // One formula the engine cannot read costs that formula only (and
        // the cells sharing it): the cell keeps its value. Its references
        // to tables go with it.
        pendingStructRefs_->resize(pendingBefore);
        // Followers of this master keep their values and are traced.
        if (sharedMaster) state.UnreadShared.insert(sharedIndex);
        TraceUnreadableFormula(g.GetSheetName(sheetIndex), row, col, e.Message());
      }
      if (tokens && sharedMaster) {
        TSheetReadState::TShared master;
        master.Row = row;
        master.Col = col;
        // The relative tokens are copied before this cell converts its own, so followers start
        // from the unconverted form.
        master.Tokens = tokens->Clone(false, nullptr);
        state.Shared[sharedIndex] = std::move(master);
        TTokenManipulator::ConvertNTokens(*tokens, row, col, FormatKindCurrent);
      }
      if (!tokens) {
        // An array whose formula was refused places no member cells; the cell falls to the value
        // branch below.
        arrayRange = TXlsCellRange::Null();
      } else if (!arrayRange.IsNull()) {
        // The array formula is held by the record, and the cell itself holds an Exp token naming
        // the array's top-left cell.
        formula = TFormulaRecord::CreateFromTokens(row, false, aca ? 1 : 0, TSingleFormulaValue(), std::move(tokens),
                                                   SingleToken(MakeToken<TExp_Token>(arrayRange.Top, arrayRange.Left)),
                                                   arrayRange, col, options);
      } else {
        formula = TFormulaRecord::CreateFromTokens(row, false, 0, TSingleFormulaValue(), nullptr, std::move(tokens),
                                                   TXlsCellRange::Null(), col, options);
      }
    } else if (kind == xmltag::shared && state.UnreadShared.count(sharedIndex) > 0) {
      TraceUnreadableFormula(g.GetSheetName(sheetIndex), row, col, plat::UString());
    }
    if (formula && bx) formula->AssignsName = true;
  }

  if (formula) {
    formula->Dates1904 = dates1904;
    formula->CachedResult = TSingleFormulaValue();
    // A text result some writers store as a shared string ("s", the index
    // in the table) or inline: read as the text it stands for. An index the
    // table lacks leaves the result unknown, as no result does.
    int32_t resultType = typeToken;
    // For a formula's s result, the cell does not keep the table entry: its text becomes the
    // result and the entry drops the reference. An unreadable or out-of-range index leaves no
    // result.
    if (typeToken == xmltag::s && hasValue) {
      int64_t index = -1;
      if (plat::TryStrToInt64(valueText, index) && index >= 0 && index < g.SST.IndexCount()) {
        TSSTEntry* entry = g.SST.GetEntry(index);
        entry->DropRef();
        valueText = entry->Str.Text();
        resultType = xmltag::str;
      } else {
        hasValue = false;
      }
    } else if (typeToken == xmltag::inlineStr) {
      hasValue = hasInline;
      if (hasInline)
        valueText = inlineItem.Text;
      else
        valueText.clear();
      resultType = xmltag::str;
    }
    // An empty cached value leaves the formula to be calculated, except the
    // empty text of a "str" result.
    const bool hasResult = hasValue && (!valueText.empty() || resultType == xmltag::str);
    formula->HasReadResult = hasResult;
    if (hasResult) {
      switch (resultType) {
        case xmltag::b: formula->CachedResult = TSingleFormulaValue::FromBoolean(XmlTextToBoolean(valueText)); break;
        case xmltag::d: formula->CachedResult = TSingleFormulaValue::FromNumber(IsoTextToSerial(valueText, dates1904)); break;
        case xmltag::e:
          formula->CachedResult =
              TSingleFormulaValue::FromError(CellErrorOfText(valueText, g.GetSheetName(sheetIndex), row, col));
          break;
        case xmltag::str: formula->CachedResult = TSingleFormulaValue::FromString(valueText); break;
        default: {
          double n = 0;
          // A number result that does not parse raises a core error naming the text.
          if (!ParseNumber(valueText, n)) DzvRaiseCoreError(1, {TVarRec(valueText)});
          formula->CachedResult = TSingleFormulaValue::FromNumber(n);
        }
      }
    } else {
      formula->Calculated = false;
    }
    TFormulaRecord* master = formula.get();
    // An array range wins over a table range for expansion; a formula has only one of them.
    const TXlsCellRange expand = !arrayRange.IsNull() ? arrayRange : tableRange;
    StoreCell(cells, sheetIndex, row, TCell::Create(col, xf, formula.release()), state.MultiCellRange);
    // Only ranges of more than one cell expand, and only when loading into the sheet. An array
    // B2:C3 with its master at B2 adds three member cells.
    if (!virtualReader_ && !expand.IsNull() && (expand.Top != expand.Bottom || expand.Left != expand.Right)) {
      state.MultiCellRange = true;
      for (int32_t r = expand.Top; r <= expand.Bottom; ++r)
        for (int32_t c = expand.Left; c <= expand.Right; ++c) {
          if (r == row && c == col) continue;
          // Each member clones the master's cell tokens (the Exp or table token) and flags, has no
          // result, and stays uncalculated.
          auto member = TFormulaRecord::CreateFromTokens(r, false, 0, TSingleFormulaValue(), nullptr,
                                                         master->Tokens->Clone(false, nullptr), TXlsCellRange::Null(),
                                                         c, master->OptionFlags);
          member->Dates1904 = dates1904;
          member->CachedResult = TSingleFormulaValue();
          member->Calculated = false;
          cells.AddCell(TCell::Create(c, xf, member.release()), r, false);
        }
    }
    return;
  }

  // A value cell.
  TBaseRowColRecord* record = nullptr;
  if (typeToken == xmltag::inlineStr) {
    // An inlineStr without an is element becomes an empty rich string. Text without runs is added
    // as plain text.
    if (!hasInline)
      record = g.SST.AddRichString(TRichString(), book_->Workbook);
    else if (inlineItem.Runs.empty())
      record = g.SST.AddPlainText(book_->Workbook, inlineItem.Text);
    else
      record = g.SST.AddRichString(TRichString::CreateWithRuns(inlineItem.Text, inlineItem.Runs), book_->Workbook);
  } else if (!hasValue || valueText.empty()) {
    // A cell without a value, or with an empty one, is blank but keeps its format.
    record = TBlankRecord::Shared();
  } else if (typeEmpty) {
    double n = 0;
    // A cell without t is a number. Text that does not parse raises a core error naming it.
    if (!ParseNumber(valueText, n)) DzvRaiseCoreError(1, {TVarRec(valueText)});
    StoreValueCell(cells, sheetIndex, row, NumberCell(col, xf, n), state.MultiCellRange);
    return;
  } else {
    switch (typeToken) {
      case xmltag::b: record = TBoolErrRecord::FromBoolean(XmlTextToBoolean(valueText)).release(); break;
      case xmltag::d:
        // A date value becomes its serial number under the workbook's 1904 setting.
        StoreValueCell(cells, sheetIndex, row, NumberCell(col, xf, IsoTextToSerial(valueText, dates1904)),
                       state.MultiCellRange);
        return;
      case xmltag::e:
        record = TBoolErrRecord::FromError(
                     static_cast<uint8_t>(CellErrorOfText(valueText, g.GetSheetName(sheetIndex), row, col)))
                     .release();
        break;
      case xmltag::s: {
        int64_t index = -1;
        // The index must parse as an integer, else the load is abandoned.
        if (!plat::TryStrToInt64(valueText, index)) RaiseInvalid();
        record = g.SST.GetEntry(index);
        break;
      }
      case xmltag::str:
        // A text with no formula: kept as a shared string so it saves like any other.
        record = g.SST.AddRichString(TRichString(valueText), book_->Workbook);
        break;
      // Any other type, including "n", is read as a number.
      default: {
        double n = 0;
        if (!ParseNumber(valueText, n)) DzvRaiseCoreError(1, {TVarRec(valueText)});
        StoreValueCell(cells, sheetIndex, row, NumberCell(col, xf, n), state.MultiCellRange);
        return;
      }
    }
  }
  // Records of the branches above are stored with the cell's column and format.
  StoreValueCell(cells, sheetIndex, row, TCell::Create(col, xf, record), state.MultiCellRange);
}

}  // namespace dzv
