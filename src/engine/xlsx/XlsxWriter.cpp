/*
 * Saves a workbook model as an .xlsx package through one TXlsxWriter, whose Write runs the parts
 * in a fixed order. It picks the sheets the format can hold and numbers the shared strings their
 * cells use. It then writes the workbook part, the pivot and slicer caches, and each sheet part
 * with its drawing, VML, control and comment parts. Shared strings, theme, styles, links,
 * connections, kept parts and the document properties follow. The workbook part numbers its
 * relationships by position: sheets 1 to n, shared strings n+1, styles n+2, theme n+3. The sheets
 * fill the differential format list and the VML shape numbers while they are written, so the
 * styles part has to come after them.
 */
#include "engine/xlsx/XlsxWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/biff8/CellList.h"
#include "engine/biff8/CellRecordList.h"
#include "engine/biff8/CellRecords.h"
#include "engine/biff8/CellSlot.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/RKNumbers.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/WindowRecords.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FileProps.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/PictureParts.h"
#include "engine/core/XlsxTableStyles.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatPools.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/KeywordIds.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/Theme.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/XFRecord.h"
#include "engine/core/XFRecordList.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/formulas/KeptBiff8Formula.h"
#include "engine/formulas/TokensToText.h"
#include "engine/xlsx/XlsxBorderReaderWriter.h"
#include "engine/xlsx/XlsxComments.h"
#include "engine/xlsx/XlsxControls.h"
#include "engine/xlsx/XlsxVmlWriter.h"
#include "engine/xlsx/XlsxConditionalFormat.h"
#include "engine/xlsx/XlsxDataValidation.h"
#include "engine/xlsx/XlsxDrawingPartWriter.h"
#include "engine/xlsx/XlsxExternalLinks.h"
#include "engine/xlsx/XlsxFillReaderWriter.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"
#include "engine/xlsx/XlsxShared.h"
#include "engine/xlsx/XlsxSheetFrame.h"
#include "engine/xlsx/XlsxDataConnections.h"
#include "engine/xlsx/XlsxPivots.h"
#include "engine/xlsx/XlsxRootParts.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxSlicers.h"
#include "engine/xlsx/XlsxTheme.h"
#include "engine/xlsx/XlsxXmlMaps.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

constexpr char16_t kWorkbookPart[] = u"/xl/workbook.xml";
// The main part's default content type; WriteWorkbookPart puts the macro-enabled type first, then
// the template type, before this one.
constexpr char16_t kWorkbookType[] = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr char16_t kMacroWorkbookType[] = u"application/vnd.ms-excel.sheet.macroEnabled.main+xml";
constexpr char16_t kTemplateType[] = u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
constexpr char16_t kSharedStringsType[] =
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
constexpr char16_t kThemePart[] = u"/xl/theme/theme1.xml";
constexpr char16_t kThemeType[] = u"application/vnd.openxmlformats-officedocument.theme+xml";
constexpr char16_t kStylesType[] = u"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr char16_t kCorePropsType[] = u"application/vnd.openxmlformats-package.core-properties+xml";
constexpr char16_t kAppPropsType[] = u"application/vnd.openxmlformats-officedocument.extended-properties+xml";
constexpr char16_t kCustomPropsType[] = u"application/vnd.openxmlformats-officedocument.custom-properties+xml";
constexpr char16_t kDcmiTypeNamespace[] = u"http://purl.org/dc/dcmitype/";
constexpr char16_t kXsiNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";
// The application written when none was set explicitly.
constexpr char16_t kApplicationName[] = u"Dravix";
// Written as AppVersion in the extended properties part, whichever application name is written
// there.
constexpr char16_t kAppVersion[] = u"07.0000";

// The current time in UTC as "yyyy-mm-ddThh:mm:ssZ".
plat::UString NowW3cdtf() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  // gmtime_r is the POSIX reentrant form: it fills t itself rather than a shared static buffer.
  gmtime_r(&now, &t);
  char text[80];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  // snprintf wrote ASCII only, so each byte becomes one UTF-16 unit.
  return plat::UString(text, text + std::strlen(text));
}

// Trace entries for sheets and names a package leaves out.
constexpr int32_t kDroppedSheetTrace = 0x0700;

// CellA1 takes 0-based rows and columns. A single cell gives just its own text: rows 0..0 and
// columns 1..1 give "B1", while rows 0..2 give "B1:B3".
plat::UString RangeText(const TXlsCellRange& range) {
  plat::UString text = CellA1(range.Top, range.Left);
  if (range.Bottom != range.Top || range.Right != range.Left) text += u":" + CellA1(range.Bottom, range.Right);
  return text;
}

// Writes one package in one pass. It owns the package writer, and every part goes through that
// writer in the order Write sets.
class TXlsxWriter {
 public:
  // The options are held by value, but the property objects they point to are read later, in
  // Write, so they must outlive it.
  TXlsxWriter(TWorkbook& book, plat::TStream& stream, const TXlsxSaveOptions& options)
      : book_(book), g_(*book.Globals), options_(options), w_(&stream, options.Strict, options.UseRIdPrefix) {}

  // CreateDrawingWriter comes first so the stored pictures reserve their media numbers before any
  // part takes one. ChooseSheets fixes the written indexes that the strings, names and tabs use.
  // CollectStrings comes before the sheets because the cells write each entry's Index.
  void Write() {
    CreateDrawingWriter();
    ChooseSheets();
    CollectStrings();
    WriteWorkbookPart();
    // The caches before the sheets: their pivot tables name their parts.
    WriteXlsxPivotCacheParts(w_, g_, PivotRelBase());
    WriteXlsxSlicerCacheParts(w_, g_, XlsxWorkbookExtIds(g_, PivotRelBase()));
    // Sheet parts go in written order: written index i takes relationship i+1 and sheetId i+1 in
    // the workbook part.
    for (size_t i = 0; i < written_.size(); ++i) WriteSheetPart(static_cast<int32_t>(i));
    if (drawings_) drawings_->WriteChartParts();
    if (drawings_) drawings_->WriteWebExtensionParts();
    const int32_t n = static_cast<int32_t>(written_.size());
    // Shared strings, styles and theme have fixed numbers n+1, n+2 and n+3, so the order of these
    // calls does not change their relationship ids. Styles come after the sheets because the
    // sheets' conditional formats fill dxfs_.
    WriteSharedStrings(n + 1);
    WriteTheme(n + 3);
    WriteStyles(n + 2);
    WriteXlsxExternalLinks(w_, g_.References, n);
    // The connections and XML maps after the pivot caches' numbers.
    const int32_t afterPivots = PivotRelBase() + g_.GetPivotCacheCount();
    WriteXlsxConnectionsPart(w_, g_, afterPivots + 1);
    WriteXlsxXmlMapsPart(w_, g_, afterPivots + 2);
    WriteKeptParts(n);
    WriteCoreProperties();
    WriteAppProperties();
    WriteCustomProperties();
    // Stored pictures go last, after every sheet, drawing and VML part that may name them.
    if (drawings_) drawings_->WriteStoredPictures();
    w_.Close();
  }

 private:
  TWorkbook& book_;
  TWorkbookGlobals& g_;
  TXlsxSaveOptions options_;
  TOpenXmlWriter w_;
  // Drawings, comments and tables the sheets kept from an .xlsx file.
  TXlsxKeptSheetPartsWriter keptParts_{w_};
  // Writes the drawing parts of sheets whose drawing was not kept as read;
  // none without the charts' module.
  std::unique_ptr<IXlsxDrawingPartWriter> drawings_;
  // VML drawing parts written so far.
  int32_t vmlParts_ = 0;
  // Shape numbers taken by the VML parts of the whole package. Sheets share it, so a number read
  // with one sheet's object is not given again to another sheet's.
  std::set<int64_t> vmlShapeIds_;
  // Model indexes of the sheets written, and each model sheet's written
  // index (-1: left out).
  std::vector<int32_t> written_;
  std::vector<int32_t> newIndex_;
  // The shared strings in written order; each entry's Index is its position here.
  std::vector<TSSTEntry*> strings_;
  // The differential formats of the styles part, filled by the sheets.
  TDXFRecordList dxfs_;
  // The ids given to dxf number format texts that could not keep their own id. One text gets one
  // id, both in the sheets' x14 formats and in the styles part.
  std::map<plat::UString, int32_t> dxfFormatIds_;
  // Every string cell of the written sheets, repeats included; it becomes the sst count attribute,
  // while uniqueCount is strings_.size().
  int64_t stringCells_ = 0;
  // The pivot table, slicer and timeline parts written so far.
  int32_t pivotTableParts_ = 0;
  int32_t slicerParts_ = 0;
  int32_t timelineParts_ = 0;

  // The relationship number of the first pivot cache of the workbook part:
  // after the sheets, the external books, the custom XML items and the
  // custom data parts.
  int32_t PivotRelBase() const {
    const TXlsxPackageParts* kept = g_.XlsxKeptPackage.get();
    // Without a kept package, no custom XML items or custom data parts are counted.
    const int32_t customParts = kept ? kept->CustomXmlItems.Count() + kept->CustomDataProps.Count() : 0;
    return XlsxPivotCacheRelBase(static_cast<int32_t>(written_.size()), g_.References.SupBooks.Count(), customParts);
  }

  // The extension list of the workbook part.
  void WriteWorkbookExtLst() {
    const TXlsxWorkbookExtIds ids = XlsxWorkbookExtIds(g_, PivotRelBase());
    w_.WriteStartElement2(u"extLst", true);
    WriteXlsxWorkbookX14Exts(w_, g_, ids);
    WriteXlsxWorkbookX15PivotExt(w_, g_, ids);
    // The items no reader took, as read.
    if (const TFutureStorage* kept = g_.FutureStorage.get())
      for (int32_t i = 0; i < kept->GetCount(); ++i) w_.WriteRaw(kept->GetItem(i).Text());
    WriteXlsxWorkbookTimelineAndX15Exts(w_, g_, ids);
    w_.WriteEndElement();
  }

  // Every writer here takes the colours through this table, which maps indexed and theme colours.
  IColorWorkbook* Colors() { return g_.FormatTables().ColorWorkbook(); }

  void CreateDrawingWriter() {
    const TXlsxDrawingPartWriterFactory factory = XlsxDrawingPartWriterFactory();
    // Without a factory, drawings_ stays null. Later methods check it, or run only for a chart
    // sheet that ChooseSheets admitted through it.
    if (!factory) return;
    TXlsxDrawingPartWriterSetup setup;
    setup.Writer = &w_;
    setup.Book = &book_;
    setup.RowColSizePercent = options_.RowColSizePercent;
    setup.RowColSizeFactor1 = options_.RowColSizeFactor1;
    setup.RowColSizeFactor2 = options_.RowColSizeFactor2;
    // Drawing pictures, sheet backgrounds and VML pictures draw on one media counter, so each gets
    // a new number.
    setup.NextMediaNumber = [this] { return keptParts_.NextPartNumber(kMediaPartPrefix); };
    drawings_ = factory(setup);
    // Stored pictures are media parts 1 to their count (drawing store, then
    // header store); every other picture part numbers on after them.
    keptParts_.ReserveNumbers(kMediaPartPrefix, drawings_->StoredPictureCount());
  }

  // The sheet's drawing part is written from the model unless the sheet
  // kept its drawing as read.
  bool WritesModelDrawing(const TSheet& sheet) {
    if (!drawings_) return false;
    // A sheet that kept a Drawing element writes that element and its part as read, so the model
    // must not add a second drawing.
    if (sheet.XlsxKeptParts)
      for (const auto& element : sheet.XlsxKeptParts->Elements)
        if (element.Place == TXlsxKeptElement::Drawing) return false;
    return drawings_->NeedsDrawingPart(sheet);
  }

  void ChooseSheets() {
    const int32_t count = book_.SheetCount();
    // Every model sheet starts as left out (-1); the loop below fills in the written indexes of
    // the sheets that are kept.
    newIndex_.assign(static_cast<size_t>(count), -1);
    for (int32_t i = 0; i < count; ++i) {
      const TSheet& sheet = book_.Sheet(i);
      // A chart sheet needs its chart space and frame: one of an .xls file
      // has neither.
      if (sheet.GetSheetKind() == skWorksheet ||
          (sheet.GetSheetKind() == skChart && drawings_ && drawings_->CanWriteChartSheet(sheet))) {
        // For example, model sheets {worksheet, dialog, worksheet} give newIndex_ {0, -1, 1} and
        // written_ {0, 2}.
        newIndex_[static_cast<size_t>(i)] = static_cast<int32_t>(written_.size());
        written_.push_back(i);
      } else if (DudoZovTrace::HasListener()) {
        DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
            kDroppedSheetTrace, u"The sheet \"" + g_.GetSheetName(i) + u"\" cannot be saved in this format."));
      }
    }
    // A package needs one sheet.
    if (written_.empty()) DzvRaiseXlsError(4);
  }

  // The written index of a model sheet; a dropped one moves to the next
  // written sheet (the last one past the end).
  int32_t MovedIndex(int32_t sheet) const {
    // A negative index starts from sheet 0. With newIndex_ {-1, 0, -1, 1}: sheet 0 gives 0, sheet
    // 2 gives 1, and sheet 9 falls past the end and gives written_.size()-1 = 1.
    for (int32_t i = std::max(sheet, 0); i < static_cast<int32_t>(newIndex_.size()); ++i)
      if (newIndex_[static_cast<size_t>(i)] >= 0) return newIndex_[static_cast<size_t>(i)];
    return static_cast<int32_t>(written_.size()) - 1;
  }

  // Numbers the strings the written cells use, in order of first use; the
  // others are left out of the part.
  void CollectStrings() {
    // Every entry starts at -1 so that its first use below numbers it. An Index left from an
    // earlier numbering would keep the entry out of strings_.
    for (TSSTEntry* e : strings_) e->Index = -1;
    for (int32_t i = 0; i < g_.SST.Count(); ++i) g_.SST.Entry(i)->Index = -1;
    for (int32_t sheet : written_) {
      TCellList& cells = *book_.Sheet(sheet).Cells;
      for (int32_t r = 0; r < cells.Count(); ++r) {
        const TCellAndRowRecordList* row = cells.GetRowList(r);
        if (!row) continue;
        for (int32_t k = 0; k < row->Count(); ++k) {
          const TCell cell = row->GetItem(k);
          if (TSSTEntry* entry = cell.GetSSTEntry()) {
            ++stringCells_;
            // A string used in written sheets 1 and 3 gets its number at its first cell in sheet
            // 1; later cells only raise stringCells_.
            if (entry->Index < 0) {
              entry->Index = static_cast<int32_t>(strings_.size());
              strings_.push_back(entry);
            }
          }
        }
      }
    }
  }

  void WriteWorkbookPart() {
    // The macro-enabled type wins over the template type, and the template type wins over the
    // plain one.
    const plat::UString& type =
        options_.MacroEnabled ? kMacroWorkbookType : (g_.IsTemplate ? kTemplateType : kWorkbookType);
    w_.CreatePart(kWorkbookPart, type);
    // Package relationship 1 points at the workbook part. The core, app and custom properties take
    // 2, 3 and 4.
    w_.AddPartRelationship(u"", w_.Namespaces()[TOfficeNamespace::RelOfficeDocument], 1);
    w_.WriteStartMainDocument(u"workbook", true);
    // Kept as read.
    if (!g_.XlsxFileVersion.empty()) w_.WriteRaw(g_.XlsxFileVersion);
    if (!g_.XlsxFileSharing.empty()) w_.WriteRaw(g_.XlsxFileSharing);
    w_.WriteStartElement2(u"workbookPr", false);
    w_.WriteAttributeBoolDef(u"date1904", g_.Dates1904, false);
    w_.WriteEndElement();
    w_.WriteStartElement2(u"bookViews", false);
    w_.WriteStartElement2(u"workbookView", false);
    // Both tabs are mapped through MovedIndex, so a dropped active or first visible sheet points
    // at the next written sheet.
    const int32_t active = MovedIndex(book_.ActiveSheet());
    const int32_t first = MovedIndex(g_.GetFirstSheetVisible());
    w_.WriteAttributeIntDef(u"firstSheet", first, 0);
    w_.WriteAttributeIntDef(u"activeTab", active, 0);
    // Only the first window's kept children are written, inside the one workbookView.
    if (g_.Windows.Count() > 0) w_.WriteFutureStorage(g_.Windows[0]->KeptChildren.get());
    w_.WriteEndElement();
    w_.WriteEndElement();
    w_.WriteStartElement2(u"sheets", false);
    int32_t sheetId = 0;
    for (int32_t sheet : written_) {
      w_.WriteStartElement2(u"sheet", false);
      w_.WriteAttribute(u"name", g_.GetSheetName(sheet));
      w_.WriteAttributeInt(u"sheetId", ++sheetId);
      // Model visibility: 2 shown, 0 hidden, 1 very hidden.
      const int32_t visible = g_.GetSheetVisible(sheet);
      if (visible == 0) w_.WriteAttribute(u"state", u"hidden");
      if (visible == 1) w_.WriteAttribute(u"state", u"veryHidden");
      // The rel id equals sheetId, which is the index+1 that WriteSheetPart relates the sheet part
      // with.
      w_.WriteRelIdAttribute(u"id", sheetId);
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
    // External book relationships are numbered on from the written sheet count.
    WriteXlsxExternalReferences(w_, g_.References, static_cast<int32_t>(written_.size()));
    WriteDefinedNames();
    WriteXlsxPivotCachesElement(w_, g_.PivotCaches(), u"", PivotRelBase(), 0);
    WriteWorkbookExtLst();
    w_.WriteEndDocument();
  }

  void WriteDefinedNames() {
    w_.WriteStartElement(u"definedNames");
    for (int32_t i = 0; i < g_.Names.Count(); ++i) {
      const TNameRecord* name = g_.Names.GetItem(i);
      int32_t local = -1;
      if (name->SheetIndex >= 0) {
        // A sheet-local name maps its model sheet index to the written one. An index outside
        // newIndex_ is treated like a dropped sheet.
        local = name->SheetIndex < static_cast<int32_t>(newIndex_.size()) ? newIndex_[name->SheetIndex] : -1;
        if (local < 0) {
          if (DudoZovTrace::HasListener())
            DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
                kDroppedSheetTrace, u"The name \"" + name->GetName() + u"\" belongs to a sheet left out."));
          continue;
        }
      }
      // The name's stored text comes first. Only when that is empty are its tokens turned into
      // text.
      plat::UString text = name->UnparsedFormula;
      // A formula kept as .xls bytes the engine cannot read has no text:
      // the name is written as the #NAME? it evaluates to.
      if (text.empty() && KeptBiff8FormulaOf(name->Formula.get()) != nullptr && DudoZovTrace::HasListener())
        DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
            kDroppedSheetTrace, u"The formula of the name \"" + name->GetName() +
                                    u"\" cannot be saved in this format: the name is saved as #NAME?."));
      if (text.empty() && name->Formula) {
        try {
          text = ConvertTokensToText(*name->Formula, 0, 0, 0, true, false, false, true, 0, g_.GetFormulaGlobals(),
                                     nullptr);
        } catch (const std::bad_alloc&) {
          // Running out of memory ends the save; any other failure to render the tokens writes
          // #REF! as the name's formula, and the save goes on.
          throw;
        } catch (const std::exception&) {
          text = u"#REF!";
        }
      }
      plat::UString label = name->GetName();
      // A built-in name stored as one character is written under its built-in text.
      if (name->IsBuiltIn() && label.size() == 1) label = BuiltInNameText(label[0]);
      if (label.empty()) continue;
      // A name only formulas named (no file or user defined it) has no
      // formula: the formulas name it as text and define it again when the
      // file opens, so it is left out.
      if (!name->IsBuiltIn() && !name->IsMacroFunction() &&
          std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; }))
        continue;
      w_.WriteStartElement2(u"definedName", false);
      w_.WriteAttribute(u"name", label);
      w_.WriteAttribute(u"comment", name->Comment);
      if (local >= 0) w_.WriteAttributeInt(u"localSheetId", local);
      // Bit 0 of the name's option flags is its hidden flag; the attribute is left out when the
      // flag is clear.
      w_.WriteAttributeBoolDef(u"hidden", (name->OptionFlags & 0x0001) != 0, false);
      // The formula is the element's text, without a leading "=".
      w_.WriteStringEx(text, false);
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
  }

  // A chart sheet: its frame, its print settings and the drawing that
  // holds its chart.
  void WriteChartSheetPart(int32_t index, TSheet& sheet) {
    TSheetRelationship rel;
    // Reached only when ChooseSheets admitted the chart sheet, which needs drawings_ to exist.
    w_.NextSheetPart(skChart, false, rel);
    w_.CreatePart(rel.PartName, rel.ContentType);
    w_.AddPartRelationship(kWorkbookPart, rel.RelationshipType, index + 1);
    w_.WriteStartMainDocument(rel.RootElement, true);
    TXlsxSheetFrameWriter frame(w_, sheet, g_, Colors(), options_.ErrorActions);
    frame.WriteSheetPr();
    frame.WriteSheetViews();
    frame.WriteSheetProtection();
    frame.WritePrintSettings();
    // The drawing takes the number after the relationships the frame's elements wrote, for example
    // hyperlinks or print settings.
    const int32_t drawingRelationship = frame.RelationshipCount() + 1;
    w_.WriteStartElement(u"drawing");
    w_.WriteRelIdAttribute(u"id", drawingRelationship);
    w_.WriteEndElement();
    w_.WriteEndDocument();
    // The related parts are written after the sheet document is ended, under the same numbers the
    // frame used inside it.
    frame.WriteRelatedParts(rel.PartName, index + 1);
    // Drawing part names come from the kept parts' counter, so they never repeat the name of a
    // drawing kept as read.
    drawings_->WriteDrawingPart(drawingRelationship, sheet, rel.PartName,
                                keptParts_.NextPartNumber(u"/xl/drawings/drawing"));
  }

  void WriteSheetPart(int32_t index) {
    const int32_t sheetIndex = written_[static_cast<size_t>(index)];
    TSheet& sheet = book_.Sheet(sheetIndex);
    if (sheet.GetSheetKind() == skChart) {
      WriteChartSheetPart(index, sheet);
      return;
    }
    TSheetRelationship rel;
    w_.NextSheetPart(0, false, rel);
    w_.CreatePart(rel.PartName, rel.ContentType);
    w_.AddPartRelationship(kWorkbookPart, rel.RelationshipType, index + 1);
    w_.WriteStartMainDocument(rel.RootElement, true);
    TXlsxSheetFrameWriter frame(w_, sheet, g_, Colors(), options_.ErrorActions);
    frame.WriteSheetPr();
    TCellList& cells = *sheet.Cells;
    // On an empty sheet ComputeDimensions gives Bottom below Top, or Right left of Left, and the
    // dimension is written as "A1".
    const TXlsCellRange used = cells.ComputeDimensions();
    w_.WriteStartElement2(u"dimension", false);
    w_.WriteAttribute(u"ref", used.Bottom >= used.Top && used.Right >= used.Left ? RangeText(used) : u"A1");
    w_.WriteEndElement();
    // The calls follow the element order that the worksheet schema requires, so moving one breaks
    // the part for strict readers.
    frame.WriteSheetViews();
    frame.WriteSheetFormatPr();
    frame.WriteCols();
    WriteSheetData(cells, g_.GetSheetName(sheetIndex));
    frame.WriteSheetProtection();
    frame.WriteProtectedRanges();
    WriteAutoFilter(sheet, sheetIndex);
    WriteMergeCells(sheet);
    TSheetCondFmts& condFmts = *sheet.CondFmts;
    const bool hasCondFmts = !condFmts.Empty();
    // Rules read from records without a priority (CF records alone) take
    // the first numbers, in block order; the others keep their order after
    // them.
    if (hasCondFmts) condFmts.List.RenumberPriorities();
    // Built even without conditional formats, because WriteSheetExtLst takes the context in any
    // case.
    const TXlsxCondFmtWriteContext condFmtContext = CondFmtWriteContext(condFmts.Dxfs);
    if (hasCondFmts) WriteXlsxConditionalFormats(w_, condFmts.List, condFmtContext, false);
    WriteXlsxDataValidations(w_, sheet, sheet.DataValidationContext(sheetIndex));
    frame.WriteHyperlinks();
    frame.WritePrintSettings();
    frame.WriteBreaks();
    // The legacy drawing holds the comment boxes and the controls, the
    // header and footer drawing the header pictures; the comments texts go
    // in a comments part numbered last.
    const bool strict = w_.Namespaces().Strict();
    const TXlsxVmlWriteContext vml = VmlContext();
    std::vector<TXlsxLegacyObject> legacyObjects;
    // In a strict package the list stays empty, so no controls or oleObjects entries and no VML
    // objects are written.
    if (!strict) legacyObjects = XlsxLegacyObjects(sheet);
    // Numbered before any element is written: the controls and oleObjects entries written through
    // writeOwn carry these numbers, and the VML part written later carries the same ones.
    NumberXlsxLegacyObjects(legacyObjects, vmlShapeIds_);
    const bool legacyVml = XlsxSheetWritesVml(sheet, strict, legacyObjects.size());
    const bool headerVml = XlsxSheetWritesHeaderVml(sheet, strict);
    const bool comments = XlsxSheetWritesComments(sheet);
    int32_t vmlNumber = 0, headerVmlNumber = 0;
    // Filled by WriteXlsxControlEntries while the elements are written, then read by
    // WriteXlsxCtrlPropsParts once the sheet document is ended.
    std::vector<TControlSaveInfo> controlParts;
    // keptParts_.WriteElements calls this at each place the model fills, with the last
    // relationship number used so far. It returns the new last number.
    std::function<int32_t(TXlsxKeptElement, int32_t)> writeOwn;
    // A strict package has no VML: its sheets keep what they read.
    if (!strict)
      writeOwn = [&](TXlsxKeptElement place, int32_t counter) {
        switch (place) {
          case TXlsxKeptElement::LegacyDrawing:
          case TXlsxKeptElement::LegacyDrawingHF: {
            const bool header = place == TXlsxKeptElement::LegacyDrawingHF;
            // A place with no part to write adds no element and leaves the counter as it was.
            if (!(header ? headerVml : legacyVml)) return counter;
            (header ? headerVmlNumber : vmlNumber) = ++counter;
            w_.WriteStartElement(header ? u"legacyDrawingHF" : u"legacyDrawing");
            w_.WriteRelIdAttribute(u"id", counter);
            w_.WriteEndElement();
            return counter;
          }
          case TXlsxKeptElement::Picture: return WriteSheetBackground(sheet, rel.PartName, counter);
          case TXlsxKeptElement::OleObjects:
          case TXlsxKeptElement::Controls:
            return WriteXlsxControlEntries(vml, sheet, legacyObjects, place == TXlsxKeptElement::OleObjects,
                                           rel.PartName, counter, controlParts);
          default: return counter;
        }
      };
    int32_t relationshipCount = frame.RelationshipCount();
    int32_t drawingRelationship = 0;
    if (WritesModelDrawing(sheet)) {
      // The first of the elements that name parts.
      drawingRelationship = ++relationshipCount;
      w_.WriteStartElement(u"drawing");
      w_.WriteRelIdAttribute(u"id", drawingRelationship);
      w_.WriteEndElement();
    }
    // Kept elements and the model's own places are interleaved in their read order. The return
    // value is the highest relationship number the sheet's elements took.
    const int32_t lastRelationship = keptParts_.WriteElements(sheet, relationshipCount, writeOwn, comments);
    WriteSheetExtLst(sheet, sheetIndex, hasCondFmts ? &condFmts.List : nullptr, condFmtContext, lastRelationship);
    w_.WriteEndDocument();
    // Frame parts, kept parts, slicers, pivot tables, drawing, VML, controls and comments are
    // written after the sheet document is ended, each under the number its element took.
    frame.WriteRelatedParts(rel.PartName, index + 1);
    keptParts_.WriteParts(rel.PartName);
    // Slicers and timelines take the numbers their references took, the
    // pivot tables the next ones.
    int32_t relationship =
        WriteXlsxSheetSlicerParts(w_, sheet, rel.PartName, lastRelationship, slicerParts_, timelineParts_);
    relationship = WriteXlsxPivotTableParts(w_, sheet, rel.PartName, relationship, pivotTableParts_);
    if (drawingRelationship > 0)
      drawings_->WriteDrawingPart(drawingRelationship, sheet, rel.PartName,
                                  keptParts_.NextPartNumber(u"/xl/drawings/drawing"));
    // vmlNumber is 0 unless writeOwn wrote a legacyDrawing element, so a VML part is never written
    // without its element.
    if (vmlNumber > 0)
      WriteXlsxVmlDrawing(vml, sheet, legacyObjects, rel.PartName, vmlNumber, vmlParts_, vmlShapeIds_);
    if (headerVmlNumber > 0) WriteXlsxHeaderFooterVml(vml, sheet, rel.PartName, headerVmlNumber, vmlParts_);
    WriteXlsxCtrlPropsParts(vml, keptParts_, sheet, rel.PartName, controlParts);
    // The comments part takes the number after the pivot tables, which is past every number the
    // elements took.
    if (comments) WriteXlsxComments(w_, sheet, Colors(), rel.PartName, index + 1, relationship + 1);
  }

  TXlsxVmlWriteContext VmlContext() {
    TXlsxVmlWriteContext context;
    context.Writer = &w_;
    context.Workbook = book_.Workbook;
    context.Colors = Colors();
    // Notes aside, objects are anchored at this screen scaling percent, which comes from the
    // option named RowColSizePercent.
    context.ScreenScaling = options_.RowColSizePercent;
    context.RowColSizeFactor1 = options_.RowColSizeFactor1;
    context.RowColSizeFactor2 = options_.RowColSizeFactor2;
    // Without a drawing writer StoredPicturePart stays empty, and each VML picture gets a media
    // part of its own.
    if (drawings_)
      context.StoredPicturePart = [this](bool header, int32_t position, plat::UStringView contentType) {
        return drawings_->StoredPicturePart(header, position, contentType);
      };
    context.NextMediaNumber = [this] { return keptParts_.NextPartNumber(kMediaPartPrefix); };
    return context;
  }

  // "picture" for the sheet's background picture of a known type, its
  // image part written with the next part.
  int32_t WriteSheetBackground(const TSheet& sheet, plat::UStringView sheetPart, int32_t counter) {
    if (!sheet.BgPic) return counter;
    TXlsImgType type = TXlsImgType::Unknown;
    plat::TBytes bytes;
    sheet.BgPic->GetPicture(type, bytes);
    const plat::UString contentType = FindImageContentType(type);
    // No element and no part when there is no picture, its bytes are empty or its type has no
    // known content type; the counter comes back unchanged.
    if (bytes.empty() || contentType.empty()) return counter;
    // Named from the shared media counter plus the extension of its content type.
    // MakeUniquePartName guards against a name already in the package.
    const plat::UString part = w_.MakeUniquePartName(
        kMediaPartPrefix + plat::IntToStr(keptParts_.NextPartNumber(kMediaPartPrefix)) + GetImageExtension(contentType));
    w_.AddPendingPart(part, contentType, std::move(bytes));
    ++counter;
    // The relationship takes the next number, which the picture element's id also uses.
    w_.AddPackageRelationship(sheetPart, UriMakeRelative(sheetPart, part), w_.GetRelId(counter),
                              w_.Namespaces()[TOfficeNamespace::RelImage], 0);
    w_.WriteStartElement(u"picture");
    w_.WriteRelIdAttribute(u"id", counter);
    w_.WriteEndElement();
    return counter;
  }

  // The sheet's filter range with the filter's kept children.
  void WriteAutoFilter(TSheet& sheet, int32_t sheetIndex) {
    const TXlsCellRange range = sheet.GetAutoFilterRange(sheetIndex);
    // A null, inverted or negative range, or one past the format's last row or column, writes no
    // autoFilter element.
    if (range.IsNull() || range.Top < 0 || range.Left < 0 || range.Bottom > kMaxXlsxRow ||
        range.Right > kMaxXlsxCol || range.Bottom < range.Top || range.Right < range.Left)
      return;
    w_.WriteStartElement2(u"autoFilter", false);
    w_.WriteAttribute(u"ref", RangeText(range));
    w_.WriteFutureStorage(sheet.SortAndFilter.AutoFilter.FutureStorage.get());
    w_.WriteEndElement();
  }

  TXlsxCondFmtWriteContext CondFmtWriteContext(const TDXFRecordList& dxfs) {
    TXlsxCondFmtWriteContext context;
    context.Globals = g_.GetFormulaGlobals();
    context.Colors = Colors();
    context.Dxfs = &dxfs;
    // Maps a sheet's dxf index to its index in the styles part. It holds dxfs by reference, so the
    // sheet's list must outlive the context, as it does in WriteSheetPart.
    context.MapDxf = [this, &dxfs](int32_t index) { return WrittenDxf(dxfs, index); };
    context.WriteDxf = [this](const TDXFRecord& dxf) {
      WriteXlsxDxf(w_, Colors(), dxf, true, DxfNumberFormatId(dxf));
    };
    return context;
  }

  // The index in the styles part's dxfs of a sheet's format; equal formats
  // are written once.
  int32_t WrittenDxf(const TDXFRecordList& dxfs, int32_t index) {
    // An index outside the sheet's list gives -1.
    if (index < 0 || index >= dxfs.Count()) return -1;
    // The styles part's list takes its own copy, so it does not share the sheet's record.
    std::unique_ptr<TBaseRecord> copy = dxfs.GetItem(index)->Clone(nullptr);
    bool existed = false;
    // FindOrAdd returns the index of an equal record already there, or of the record just added at
    // the end.
    return dxfs_.FindOrAdd(std::unique_ptr<TDXFRecord>(static_cast<TDXFRecord*>(copy.release())), existed);
  }

  // A format's own id unless a cell format of the workbook uses that id
  // for another text; then an id no format uses.
  int32_t DxfNumberFormatId(const TDXFRecord& dxf) {
    // A format without a number format writes id 0.
    if (!dxf.NumberFormat) return 0;
    const plat::UString& text = dxf.NumberFormat->Text();
    const int32_t id = dxf.NumberFormat->FormatId();
    // A built-in id whose built-in text matches is kept. A built-in id carrying other text falls
    // through and gets an id of its own below.
    if (id >= 0 && id < TFormatRecordList::kFirstOwnId && TFormatRecordList::GetBuiltInFormat(id) == text) return id;
    if (id >= TFormatRecordList::kFirstOwnId) {
      const TFormatRecord* own = g_.Formats.RecordAt(id);
      // An own id is kept when no workbook format sits at it, or when the one there has the same
      // text.
      if (own == nullptr || own->Text() == text) return id;
    }
    // A text that already got an id earlier, from any sheet or from the styles part, keeps that
    // id.
    if (auto it = dxfFormatIds_.find(text); it != dxfFormatIds_.end()) return it->second;
    // The new id is at least kFirstOwnId and the workbook's format count, and above every id given
    // so far. For example, with 170 formats (and kFirstOwnId no higher) and 171 already given, it
    // is 172, or the next id after that with no workbook format at it.
    int32_t next = std::max(TFormatRecordList::kFirstOwnId, g_.Formats.GetCount());
    for (const auto& [_, used] : dxfFormatIds_) next = std::max(next, used + 1);
    while (g_.Formats.RecordAt(next) != nullptr) ++next;
    dxfFormatIds_[text] = next;
    return next;
  }

  // The extension list: the x14 forms of the conditional formats and data
  // validations the main form cannot hold, the kept sparkline groups, then
  // the other kept items in their order.
  void WriteSheetExtLst(const TSheet& sheet, int32_t sheetIndex, TConditionalFormatDXFList* condFmts,
                        const TXlsxCondFmtWriteContext& condFmtContext, int32_t lastRelationship) {
    static constexpr char16_t kSparklineExtUri[] = u"{05C60535-1F16-4FD2-B633-F4F36F0B64E0}";
    const TFutureStorage* kept = sheet.KeptExtensions.get();
    const int32_t keptCount = kept ? kept->GetCount() : 0;
    // The kept extension items whose key equals uri (same true) or differs from it (same false),
    // in their kept order.
    auto keptWith = [&](plat::UStringView uri, bool same) {
      std::vector<const TFutureStorageRecord*> items;
      for (int32_t i = 0; i < keptCount; ++i)
        if (plat::SameText(kept->GetItem(i).GetKey(), uri) == same) items.push_back(&kept->GetItem(i));
      return items;
    };
    const bool modelCondFmts = condFmts != nullptr && XlsxConditionalFormatsNeedExtension(*condFmts);
    const bool validations = XlsxDataValidationsNeedExtension(sheet);
    // Without anything to write, no empty extLst element is written.
    if (!modelCondFmts && !validations && keptCount == 0 && !HasXlsxSheetSlicers(sheet)) return;
    w_.WriteStartElement2(u"extLst", false);
    // The x14 form of the model's conditional formats is written here. Kept items under the same
    // URI are skipped below, so the rules are not written twice.
    if (modelCondFmts) {
      w_.WriteStartElement2(u"ext", false);
      w_.WriteAttributePrefixed(u"xmlns", u"x14", kX14Namespace, u"");
      w_.WriteAttribute(u"uri", kX14CondFmtExtUri);
      w_.WriteStartElementNS(u"conditionalFormattings", u"x14", false);
      WriteXlsxConditionalFormats(w_, *condFmts, condFmtContext, true);
      w_.WriteEndElement();
      w_.WriteEndElement();
    }
    if (validations) {
      w_.WriteStartElement2(u"ext", false);
      w_.WriteAttributePrefixed(u"xmlns", u"x14", kX14Namespace, u"");
      w_.WriteAttribute(u"uri", kX14ValidationExtUri);
      WriteXlsxDataValidations(w_, sheet, sheet.DataValidationContext(sheetIndex), true);
      w_.WriteEndElement();
    }
    for (const TFutureStorageRecord* item : keptWith(kSparklineExtUri, true)) w_.WriteRaw(item->Text());
    // The slicers' and timelines' ids number on as their parts will.
    int32_t relationship = lastRelationship;
    WriteXlsxSheetSlicerListExts(w_, sheet, relationship);
    for (int32_t i = 0; i < keptCount; ++i) {
      const TFutureStorageRecord& item = kept->GetItem(i);
      // Kept sparkline items are already written above, and kept conditional-format items are
      // stood for by the model's rules.
      if (!plat::SameText(item.GetKey(), kX14CondFmtExtUri) && !plat::SameText(item.GetKey(), kSparklineExtUri))
        w_.WriteRaw(item.Text());
    }
    WriteXlsxSheetTimelineRefsExt(w_, sheet, relationship);
    w_.WriteEndElement();
  }

  void WriteSheetData(TCellList& cells, const plat::UString& sheetName) {
    TXlsxCellContext context;
    context.SheetName = &sheetName;
    context.CellsSavedAsValues = options_.CellsSavedAsValues;
    // Bit 0 of Options holds 1904 dates and bit 8 (0x100) a strict package.
    context.Options = (g_.Dates1904 ? 1 : 0) | (options_.Strict ? 0x100 : 0);
    context.Workbook = book_.Workbook;
    context.Colors = Colors();
    context.Globals = g_.GetFormulaGlobals();
    w_.WriteStartElement2(u"sheetData", false);
    // Number, shared string and blank cells, most of a sheet, are made here
    // as text, the same text the cell writers give; other cells go through
    // their writers. A row of such cells only, without row attributes, is
    // made whole, and the text goes out in large pieces.
    const bool plainCells = w_.MainPrefix.empty();
    constexpr size_t kMarkupPiece = 32 * 1024;
    std::string markup, rowDigits;
    // Sends the text gathered so far. It must run before any element goes through w_, or the
    // gathered cells would land after that element.
    auto writeMarkup = [&] {
      if (markup.empty()) return;
      w_.WriteElementsAscii(markup);
      markup.clear();
    };
    for (int32_t r = 0; r < cells.Count(); ++r) {
      const TCellAndRowRecordList* row = cells.GetRowList(r);
      // Rows without data are left out, whether or not they carry a row record.
      if (!row || !row->HasData()) continue;
      const TRowRecord* record = row->RowRecord.get();
      // The 1-based row number as text, used for the row and for each of its cells' references.
      rowDigits = std::to_string(r + 1);
      // A row is gathered whole only when it has no attribute to write and every cell fits the
      // plain form. Otherwise AppendPlainRow leaves markup as it was, and the row goes through w_.
      if (plainCells && (!record || !HasRowAttributes(*record)) && AppendPlainRow(markup, *row, rowDigits, context)) {
        if (markup.size() >= kMarkupPiece) writeMarkup();
        continue;
      }
      writeMarkup();
      w_.WriteStartElement2(u"row", false);
      w_.WriteAttributeInt(u"r", r + 1);
      if (record) WriteRowAttributes(*record);
      for (int32_t k = 0; k < row->Count(); ++k) {
        const TCell cell = row->GetItem(k);
        // Inside a row written through w_, plain cells are still gathered. The gathered text is
        // sent before the next cell that needs its writer, and before the row is closed.
        if (plainCells && AppendPlainCell(markup, cell, rowDigits, context)) continue;
        writeMarkup();
        w_.WriteStartElement2(u"c", false);
        w_.WriteAttribute(u"r", CellA1(r, cell.GetCol()));
        // An xf of 0 is the default, so the attribute is left out.
        w_.WriteAttributeIntDef(u"s", cell.GetXF(), 0);
        cell.SaveToXlsx(w_, context);
        w_.WriteEndElement();
      }
      writeMarkup();
      w_.WriteEndElement();
    }
    writeMarkup();
    w_.WriteEndElement();
  }

  // Whether WriteRowAttributes writes anything for the record.
  static bool HasRowAttributes(const TRowRecord& record) {
    // Must hold for every attribute WriteRowAttributes can write. A condition missing here would
    // let AppendPlainRow drop that attribute from the row.
    return (record.Flags & (TRowRecord::kHasFormat | TRowRecord::kCollapsed | 0x7)) != 0 || !record.IsAutoHeight() ||
           record.IsHidden() || (record.Options & (TRowRecord::kThickTop | TRowRecord::kThickBottom)) != 0;
  }

  // The row element of a row without attributes appended to out, when
  // AppendPlainCell makes every cell of it; false, with out as it was,
  // otherwise.
  static bool AppendPlainRow(std::string& out, const TCellAndRowRecordList& row, const std::string& rowDigits,
                             const TXlsxCellContext& context) {
    const size_t start = out.size();
    out += "<row r=\"";
    out += rowDigits;
    out += '"';
    if (row.Count() == 0) {
      out += " />";
      return true;
    }
    out += '>';
    for (int32_t k = 0; k < row.Count(); ++k) {
      if (!AppendPlainCell(out, row.GetItem(k), rowDigits, context)) {
        // Cuts off the row start and any cells already appended, so a failed row leaves out
        // exactly as it was.
        out.resize(start);
        return false;
      }
    }
    out += "</row>";
    return true;
  }

  // The c element of a number, shared string or blank cell appended to out;
  // false, with nothing appended, for any other cell and for numbers that
  // are written in another form (not finite, or dates as ISO text).
  static bool AppendPlainCell(std::string& out, const TCell& cell, const std::string& rowDigits,
                              const TXlsxCellContext& context) {
    enum { kNumber, kString, kBlank } kind;
    double number = 0;
    const TSSTEntry* entry = nullptr;
    // Numbers come from either an inline double or an RK value, and both are written as the same
    // <v> text.
    if (cell.IsInlineNumber()) {
      kind = kNumber;
      number = cell.GetInlineNumber();
    } else if (cell.IsInlineRK()) {
      kind = kNumber;
      number = RKToNumber(cell.GetRK());
    } else if ((entry = cell.GetSSTEntry()) != nullptr) {
      kind = kString;
    } else if (cell.IsBlank()) {
      kind = kBlank;
    } else {
      return false;
    }
    // A non-finite number, or a number while dates go out as ISO text, needs its own writer.
    if (kind == kNumber && (!std::isfinite(number) || context.AsIsoDate())) return false;
    // At most 34 characters before the value, 32 for it and 8 after.
    char text[80];
    char* p = text;
    auto put = [&p](std::string_view s) {
      std::memcpy(p, s.data(), s.size());
      p += s.size();
    };
    put("<c r=\"");
    char letters[4];
    int32_t n = 0;
    // Builds the column letters backwards. Column 27 (0-based) gives c = 28: 'B', then c = 1 gives
    // 'A', then c = 0 stops, so the text is "AB". letters holds up to four letters.
    for (int32_t c = cell.GetCol() + 1; c > 0; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0) *p++ = letters[--n];
    put(rowDigits);
    *p++ = '"';
    if (const int32_t xf = cell.GetXF(); xf != 0) {
      put(" s=\"");
      // The range p+6 allows up to six digits of xf.
      p = std::to_chars(p, p + 6, xf).ptr;
      *p++ = '"';
    }
    switch (kind) {
      case kNumber: {
        put("><v>");
        char digits[32];
        put(std::string_view(digits, TOpenXmlWriter::NumberChars(number, digits)));
        put("</v></c>");
        break;
      }
      case kString:
        put(" t=\"s\"><v>");
        // The string's position from CollectStrings, which the sharedStrings part writes in that
        // same order.
        p = std::to_chars(p, p + 11, entry->Index).ptr;
        put("</v></c>");
        break;
      // A blank cell keeps only its reference and style; with style 0 that is <c r="A1" />.
      case kBlank: put(" />"); break;
    }
    out.append(text, p);
    return true;
  }

  void WriteRowAttributes(const TRowRecord& record) {
    if (record.Flags & TRowRecord::kHasFormat) {
      // A row style is written with customFormat so readers apply it to the row's empty cells.
      w_.WriteAttributeInt(u"s", record.XF);
      w_.WriteAttributeBool(u"customFormat", true);
    }
    if (!record.IsAutoHeight()) {
      // Heights are held in twentieths of a point: 300 gives ht="15".
      w_.WriteAttributeDouble(u"ht", record.Height / 20.0);
      w_.WriteAttributeBool(u"customHeight", true);
    }
    w_.WriteAttributeBoolDef(u"hidden", record.IsHidden(), false);
    // The low three bits of the flags hold the outline level, 0 to 7.
    w_.WriteAttributeIntDef(u"outlineLevel", static_cast<int32_t>(record.Flags & 0x7), 0);
    w_.WriteAttributeBoolDef(u"collapsed", (record.Flags & TRowRecord::kCollapsed) != 0, false);
    w_.WriteAttributeBoolDef(u"thickTop", (record.Options & TRowRecord::kThickTop) != 0, false);
    w_.WriteAttributeBoolDef(u"thickBot", (record.Options & TRowRecord::kThickBottom) != 0, false);
  }

  void WriteMergeCells(TSheet& sheet) {
    if (sheet.MergedCells.IsEmpty()) return;
    w_.WriteStartElement2(u"mergeCells", false);
    // The count attribute gives the number of mergeCell children that follow.
    w_.WriteAttributeInt(u"count", sheet.MergedCells.Count());
    for (int32_t i = 0; i < sheet.MergedCells.Count(); ++i) {
      w_.WriteStartElement2(u"mergeCell", false);
      w_.WriteAttribute(u"ref", RangeText(sheet.MergedCells.Items(i).ToCellRange(false)));
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
  }

  void WriteSharedStrings(int32_t relNumber) {
    // Without string cells neither the part nor its relationship is written, and number n+1 stays
    // unused.
    if (strings_.empty()) return;
    w_.CreatePart(u"/xl/sharedStrings.xml", kSharedStringsType);
    w_.AddPartRelationship(kWorkbookPart, w_.Namespaces()[TOfficeNamespace::RelSharedStrings], relNumber);
    w_.WriteStartMainDocument(u"sst", false);
    w_.WriteAttributeInt64(u"count", stringCells_);
    w_.WriteAttributeInt64(u"uniqueCount", static_cast<int64_t>(strings_.size()));
    for (TSSTEntry* entry : strings_) {
      TCellValue value;
      // The entry is read as a cell value. One that is not a string is written as an empty rich
      // text, so the si positions still match the cells' indexes.
      entry->GetValue(book_.Workbook, value);
      w_.WriteStartElement2(u"si", false);
      WriteXlsxRichItem(Colors(), w_, value.IsString() ? value.GetAsRichString() : TRichString());
      w_.WriteEndElement();
    }
    w_.WriteEndDocument();
  }

  // The theme written from the model by the drawing writer when the record
  // holds the whole theme (a new workbook's, or one the theme reader read);
  // else the theme part the workbook was read with, when it is still there
  // and of this package's conformance class; else the standard theme part of the
  // workbook's theme version (the Office theme for any other) with the
  // theme's colour scheme and major and minor Latin typefaces put in.
  void WriteTheme(int32_t relNumber) {
    if (drawings_ && g_.Theme && XlsxThemeModelIsWhole(*g_.Theme)) {
      drawings_->WriteThemePart(relNumber);
      return;
    }
    const plat::TBytes xml = XlsxThemePartXml(g_.Theme.get(), w_.Namespaces()[TOfficeNamespace::DrawingMain]);
    // No theme part is written when no XML is built; the theme relationship then stays unused.
    if (xml.empty()) return;
    w_.WritePart(kThemePart, kThemeType, xml);
    w_.AddPackageRelationship(kWorkbookPart, u"theme/theme1.xml", w_.GetRelId(relNumber),
                              w_.Namespaces()[TOfficeNamespace::RelTheme], 0);
  }

  // The parts kept from the package read (custom XML, root parts) and the
  // VBA project, under the relationship numbers of the workbook part's scheme.
  void WriteKeptParts(int32_t sheetCount) {
    // Kept parts number on after the sheets and the external books, as the workbook part's scheme
    // has it.
    WriteXlsxPackageParts(w_, g_, sheetCount + g_.References.SupBooks.Count(), options_.MacroEnabled,
                          options_.VbaProject);
  }

  void WriteCoreProperties() {
    if (!options_.CoreProps) return;
    const TCoreFileProps& p = *options_.CoreProps;
    w_.CreatePart(u"/docProps/core.xml", kCorePropsType);
    // Package relationship 2.
    w_.AddPartRelationship(u"", kCorePropertiesRelationshipType, 2);
    w_.WriteStartDocument(u"coreProperties", u"cp", kCorePropertiesNamespace);
    w_.WriteAttributePrefixed(u"xmlns", u"dc", kDcNamespace, u"");
    w_.WriteAttributePrefixed(u"xmlns", u"dcmitype", kDcmiTypeNamespace, u"");
    w_.WriteAttributePrefixed(u"xmlns", u"dcterms", kDcTermsNamespace, u"");
    w_.WriteAttributePrefixed(u"xmlns", u"xsi", kXsiNamespace, u"");
    auto text = [&](const char16_t* prefix, const char16_t* name, const plat::UString& value) {
      if (!value.empty()) w_.WriteElementStringNS(prefix, name, u"", value, false);
    };
    // A date not set, or set but empty, is written as the current UTC time.
    auto date = [&](const char16_t* name, const plat::UString& value, bool set) {
      w_.WriteStartElementNS(name, u"dcterms", false);
      w_.WriteAttributePrefixed(u"xsi", u"type", u"dcterms:W3CDTF", u"");
      w_.WriteStringEx(set && !value.empty() ? value : NowW3cdtf(), false);
      w_.WriteEndElement();
    };
    text(u"dc", u"title", p.Title);
    text(u"dc", u"subject", p.Subject);
    text(u"dc", u"creator", p.Creator);
    text(u"cp", u"keywords", p.Keywords);
    text(u"dc", u"description", p.Description);
    // The last editor falls back to the creator when it was not set.
    text(u"cp", u"lastModifiedBy", p.LastModifiedBySet ? p.LastModifiedBy : p.Creator);
    text(u"cp", u"lastPrinted", p.LastPrinted);
    date(u"created", p.Created, p.CreatedSet);
    date(u"modified", p.Modified, p.ModifiedSet);
    text(u"cp", u"version", p.Version);
    text(u"cp", u"category", p.Category);
    text(u"cp", u"contentStatus", p.ContentStatus);
    w_.WriteEndDocument();
  }

  void WriteAppProperties() {
    if (!options_.ExtendedProps) return;
    const TExtendedFileProps& p = *options_.ExtendedProps;
    const TOpenXmlNamespaces& ns = w_.Namespaces();
    w_.CreatePart(u"/docProps/app.xml", kAppPropsType);
    w_.AddPartRelationship(u"", ns[TOfficeNamespace::RelExtendedProperties], 3);
    w_.WriteStartDocument(u"Properties", u"", ns[TOfficeNamespace::ExtendedProperties]);
    w_.WriteAttributePrefixed(u"xmlns", u"vt", ns[TOfficeNamespace::DocPropsVTypes], u"");
    const TCoreFileProps* core = options_.CoreProps;
    // An application set explicitly and not empty replaces the default name.
    const bool ownApplication = core && core->ApplicationSet && !core->Application.empty();
    w_.WriteElementStringEx(u"Application", ownApplication ? core->Application : plat::UString(kApplicationName),
                            false);
    w_.WriteElementInt(u"DocSecurity", options_.DocSecurity);
    // The worksheets, hidden or not, then the chart sheets.
    std::vector<int32_t> worksheets, charts;
    for (int32_t sheet : written_)
      (book_.Sheet(sheet).GetSheetKind() == skChart ? charts : worksheets).push_back(sheet);
    const int32_t count = static_cast<int32_t>(written_.size());
    w_.WriteStartElement2(u"HeadingPairs", false);
    w_.WriteStartElementNS(u"vector", u"vt", false);
    // Each heading is a pair of variants, name and count, so the vector holds 2 items, or 4 with
    // chart sheets.
    w_.WriteAttributeInt(u"size", charts.empty() ? 2 : 4);
    w_.WriteAttribute(u"baseType", u"variant");
    const auto heading = [&](const char16_t* name, size_t size) {
      w_.WriteStartElementNS(u"variant", u"vt", false);
      w_.WriteElementStringNS(u"vt", u"lpstr", u"", name, false);
      w_.WriteEndElement();
      w_.WriteStartElementNS(u"variant", u"vt", false);
      w_.WriteElementStringNS(u"vt", u"i4", u"", plat::IntToStr(static_cast<int64_t>(size)), false);
      w_.WriteEndElement();
    };
    heading(u"Worksheets", worksheets.size());
    if (!charts.empty()) heading(u"Charts", charts.size());
    w_.WriteEndElement();
    w_.WriteEndElement();
    w_.WriteStartElement2(u"TitlesOfParts", false);
    w_.WriteStartElementNS(u"vector", u"vt", false);
    w_.WriteAttributeInt(u"size", count);
    w_.WriteAttribute(u"baseType", u"lpstr");
    // The titles follow the headings' order, worksheets first then chart sheets, so their count is
    // written_.size().
    for (const std::vector<int32_t>* list : {&worksheets, &charts})
      for (int32_t sheet : *list) w_.WriteElementStringNS(u"vt", u"lpstr", u"", g_.GetSheetName(sheet), false);
    w_.WriteEndElement();
    w_.WriteEndElement();
    if (!p.Manager.empty()) w_.WriteElementStringEx(u"Manager", p.Manager, false);
    if (!p.Company.empty()) w_.WriteElementStringEx(u"Company", p.Company, false);
    if (!p.Template.empty()) w_.WriteElementStringEx(u"Template", p.Template, false);
    w_.WriteElementStringEx(u"AppVersion", kAppVersion, false);
    w_.WriteEndDocument();
  }

  void WriteCustomProperties() {
    // Without properties to write, no part is written.
    if (!options_.CustomProps || !options_.CustomProps->HasProperties()) return;
    const TOpenXmlNamespaces& ns = w_.Namespaces();
    w_.CreatePart(u"/docProps/custom.xml", kCustomPropsType);
    // Package relationship 4.
    w_.AddPartRelationship(u"", ns[TOfficeNamespace::RelCustomProperties], 4);
    w_.WriteStartDocument(u"Properties", u"", ns[TOfficeNamespace::CustomProperties]);
    w_.WriteAttributePrefixed(u"xmlns", u"vt", ns[TOfficeNamespace::DocPropsVTypes], u"");
    options_.CustomProps->WriteXml(w_);
    w_.WriteEndDocument();
  }

  void WriteStyles(int32_t relNumber) {
    w_.CreatePart(u"/xl/styles.xml", kStylesType);
    w_.AddPartRelationship(kWorkbookPart, w_.Namespaces()[TOfficeNamespace::RelStyles], relNumber);
    w_.WriteStartMainDocument(u"styleSheet", false);
    WriteNumberFormats();
    const int32_t fontCount = g_.Fonts.Count();
    w_.WriteStartElement2(u"fonts", false);
    // At least one font is written, the default font when there are none, because WriteXfs clamps
    // every fontId into 0..count-1.
    w_.WriteAttributeInt(u"count", std::max(fontCount, 1));
    for (int32_t pos = 0; pos < std::max(fontCount, 1); ++pos) {
      w_.WriteStartElement2(u"font", false);
      // Font list positions differ from font record indexes, so each position is converted to its
      // index to read the font.
      const TDzvFont font = fontCount > 0 ? g_.Fonts.GetFont(TFontRecordList::PositionToIndex(pos)) : TDzvFont::Default();
      TXlsxFontReaderWriter::WriteFont(Colors(), w_, font, false, TDzvApplyFont(), true);
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
    w_.WriteStartElement2(u"fills", false);
    w_.WriteAttributeInt(u"count", g_.Patterns.Count());
    for (int32_t i = 0; i < g_.Patterns.Count(); ++i) {
      w_.WriteStartElement2(u"fill", false);
      TXlsxFillReaderWriter::WriteFill(Colors(), w_, g_.Patterns.GetItem(i), false,
                                       TDzvApplyFillPattern::CreateAll(true), false);
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
    w_.WriteStartElement2(u"borders", false);
    w_.WriteAttributeInt(u"count", g_.Borders.Count());
    for (int32_t i = 0; i < g_.Borders.Count(); ++i) {
      w_.WriteStartElement2(u"border", false);
      TXlsxBorderReaderWriter::WriteBorder(Colors(), w_, g_.Borders.GetItem(i), false, false, nullptr,
                                           TDzvApplyBorders());
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
    WriteXfs(u"cellStyleXfs", g_.StyleXFs, true);
    WriteXfs(u"cellXfs", g_.CellXFs, false);
    WriteCellStyles();
    // The formats of the table styles go after those of the sheets.
    std::vector<std::array<int32_t, kTableStyleElementTypeCount>> tableDxfs;
    for (int32_t i = 0; i < g_.TableStyles.GetCount(); ++i) {
      const TXlsxTableStyleRecord& style = g_.TableStyles.GetItem(i);
      auto& dxfs = tableDxfs.emplace_back();
      for (int32_t type = 0; type < kTableStyleElementTypeCount; ++type) {
        const TXlsxTableStyleElementRecord* element = style.GetElement(type);
        dxfs[type] = element ? WrittenDxf(g_.DXFs, element->DxfId) : -1;
      }
    }
    WriteDxfs();
    WriteTableStyles(tableDxfs);
    WriteIndexedColors();
    w_.WriteEndDocument();
  }

  // A palette changed from the default one (an .xls file's PALETTE record)
  // goes with the package: indexed colours read back as they were. 64
  // entries: the eight fixed colours, then the 56 of the palette. Alpha 00,
  // as the format's other writers put it: some readers take the block as
  // unusable with any other alpha.
  void WriteIndexedColors() {
    const TPaletteRecord& palette = g_.GetPalette();
    // The default palette writes no colors element, so readers use their own default colours.
    if (palette.IsDefault()) return;
    w_.WriteStartElement(u"colors");
    w_.WriteStartElement(u"indexedColors");
    auto write = [&](TUIColor color) {
      // The alpha byte is cleared: a colour with ARGB 0xFFFF8000 gives the text "00FF8000".
      uint32_t rgb = color.ToArgb() & 0x00FFFFFFu;
      static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
      plat::UString text(8, u'0');
      for (int32_t i = 7; i >= 0; --i, rgb >>= 4) text[static_cast<size_t>(i)] = kDigits[rgb & 0xF];
      w_.WriteStartElement2(u"rgbColor", false);
      w_.WriteAttribute(u"rgb", text);
      w_.WriteEndElement();
    };
    // The first eight entries come before the palette's own colours, so palette index i is written
    // as indexed colour 8+i.
    for (int32_t i = 0; i < 8; ++i) write(FixedIndexColor(i));
    for (int32_t i = 0; i < TPaletteRecord::kColorCount; ++i) write(palette.GetColor(i));
    w_.WriteEndElement();
    w_.WriteEndElement();
  }

  void WriteNumberFormats() {
    std::map<int32_t, plat::UString> used;
    // Both style and cell formats count. The map keeps one entry per id, in ascending id order.
    for (const TXFRecordList* list : {&g_.StyleXFs, &g_.CellXFs})
      for (int32_t i = 0; i < list->Count(); ++i) {
        const int32_t id = list->GetItem(i)->FormatIndex;
        if (const TFormatRecord* own = g_.Formats.RecordAt(id)) {
          used[id] = own->Text();
        } else if (g_.Formats.ShowsAsGeneral(id)) {
          used[id] = u"General";
        }
      }
    if (used.empty()) return;
    w_.WriteStartElement2(u"numFmts", false);
    w_.WriteAttributeInt(u"count", static_cast<int32_t>(used.size()));
    for (const auto& [id, code] : used) {
      w_.WriteStartElement2(u"numFmt", false);
      w_.WriteAttributeInt(u"numFmtId", id);
      w_.WriteAttributeOrEmpty(u"formatCode", code, false);
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
  }

  void WriteXfs(plat::UStringView element, const TXFRecordList& list, bool styleMode) {
    const int32_t fontCount = std::max(g_.Fonts.Count(), 1);
    const int32_t styleCount = g_.StyleXFs.Count();
    w_.WriteStartElement2(element, false);
    w_.WriteAttributeInt(u"count", list.Count());
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TXFRecord& xf = *list.GetItem(i);
      w_.WriteStartElement2(u"xf", false);
      w_.WriteAttributeInt(u"numFmtId", xf.FormatIndex);
      // Font, fill and border ids are clamped into their lists, so a bad index in a record never
      // points past a written element.
      w_.WriteAttributeInt(u"fontId", std::clamp(TFontRecordList::IndexToPosition(xf.FontIndex), 0, fontCount - 1));
      w_.WriteAttributeInt(u"fillId", std::clamp(xf.PatternIndex, 0, std::max(g_.Patterns.Count() - 1, 0)));
      w_.WriteAttributeInt(u"borderId", std::clamp(xf.BorderIndex, 0, std::max(g_.Borders.Count() - 1, 0)));
      // Only cell formats name a parent style, and a parent outside the style list becomes style
      // 0.
      if (!styleMode) w_.WriteAttributeInt(u"xfId", xf.ParentIndex >= 0 && xf.ParentIndex < styleCount ? xf.ParentIndex : 0);
      w_.WriteAttributeBoolDef(u"quotePrefix", xf.Lotus123Prefix, false);
      w_.WriteAttributeBoolDef(u"pivotButton", xf.ButtonStyle, false);
      const TLinkedStyle& l = xf.LinkedStyle;
      // Style formats say which parts they set; cell formats which parts
      // they take from their own record rather than the style.
      const auto flag = [&](plat::UStringView name, bool linked) {
        if (styleMode) {
          if (!linked) w_.WriteAttributeBool(name, false);
        } else if (!linked) {
          w_.WriteAttributeBool(name, true);
        }
      };
      flag(u"applyNumberFormat", l.LinkedNumberFormat);
      flag(u"applyFont", l.LinkedFont);
      flag(u"applyFill", l.LinkedFill);
      flag(u"applyBorder", l.LinkedBorder);
      flag(u"applyAlignment", l.LinkedAlignment);
      flag(u"applyProtection", l.LinkedProtection);
      // Alignment and protection are always written; their default values are left out, so either
      // element may be empty.
      w_.WriteStartElement(u"alignment");
      if (xf.HAlignment != THDzvAlignment::General) w_.WriteAttribute(u"horizontal", HName(xf.HAlignment));
      if (xf.VAlignment != TVDzvAlignment::Bottom) w_.WriteAttribute(u"vertical", VName(xf.VAlignment));
      w_.WriteAttributeIntDef(u"textRotation", xf.Rotation, 0);
      w_.WriteAttributeBoolDef(u"wrapText", xf.WrapText, false);
      w_.WriteAttributeIntDef(u"indent", xf.Indent, 0);
      w_.WriteAttributeBoolDef(u"justifyLastLine", xf.JustifyLast, false);
      w_.WriteAttributeBoolDef(u"shrinkToFit", xf.ShrinkToFit, false);
      w_.WriteAttributeIntDef(u"readingOrder", xf.ReadingOrder, 0);
      w_.WriteEndElement();
      w_.WriteStartElement(u"protection");
      w_.WriteAttributeBoolDef(u"locked", xf.Locked, true);
      w_.WriteAttributeBoolDef(u"hidden", xf.Hidden, false);
      w_.WriteEndElement();
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
  }

  // A value with no case below is written as "general".
  static plat::UStringView HName(THDzvAlignment a) {
    switch (a) {
      case THDzvAlignment::Left: return u"left";
      case THDzvAlignment::Center: return u"center";
      case THDzvAlignment::Right: return u"right";
      case THDzvAlignment::Fill: return u"fill";
      case THDzvAlignment::Justify: return u"justify";
      case THDzvAlignment::CenterAcrossSelection: return u"centerContinuous";
      case THDzvAlignment::Distributed: return u"distributed";
      default: return u"general";
    }
  }

  // A value with no case below is written as "bottom".
  static plat::UStringView VName(TVDzvAlignment a) {
    switch (a) {
      case TVDzvAlignment::Top: return u"top";
      case TVDzvAlignment::Center: return u"center";
      case TVDzvAlignment::Justify: return u"justify";
      case TVDzvAlignment::Distributed: return u"distributed";
      default: return u"bottom";
    }
  }

  // The formats the sheets' conditional formats use, in the order the
  // sheets gave them their numbers.
  void WriteDxfs() {
    // Runs after every sheet and table style has added its formats, so every dxfId written so far
    // points inside this list.
    if (dxfs_.Count() == 0) return;
    w_.WriteStartElement2(u"dxfs", false);
    w_.WriteAttributeInt(u"count", dxfs_.Count());
    for (int32_t i = 0; i < dxfs_.Count(); ++i) {
      const TDXFRecord& dxf = *dxfs_.GetItem(i);
      WriteXlsxDxf(w_, Colors(), dxf, false, DxfNumberFormatId(dxf));
    }
    w_.WriteEndElement();
  }

  void WriteTableStyles(const std::vector<std::array<int32_t, kTableStyleElementTypeCount>>& dxfs) {
    const TXlsxTableStyleRecordList& list = g_.TableStyles;
    if (list.IsEmpty()) return;
    w_.WriteStartElement2(u"tableStyles", false);
    w_.WriteAttributeInt(u"count", list.GetCount());
    if (!list.DefaultTableStyle.empty()) w_.WriteAttribute(u"defaultTableStyle", list.DefaultTableStyle);
    if (!list.DefaultPivotStyle.empty()) w_.WriteAttribute(u"defaultPivotStyle", list.DefaultPivotStyle);
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      const TXlsxTableStyleRecord& style = list.GetItem(i);
      // An element whose format is gone is left out with it.
      int32_t count = 0;
      // tableDxfs runs parallel to the style list: row i holds the written dxf index of each
      // element type of style i.
      for (int32_t type = 0; type < kTableStyleElementTypeCount; ++type) count += dxfs[i][type] >= 0 ? 1 : 0;
      w_.WriteStartElement2(u"tableStyle", false);
      w_.WriteAttribute(u"name", style.Name);
      // The pivot and table attributes default to true, so they are written only as "0".
      if (!style.Pivot) w_.WriteAttribute(u"pivot", u"0");
      if (!style.Table) w_.WriteAttribute(u"table", u"0");
      w_.WriteAttributeInt(u"count", count);
      for (int32_t type = 0; type < kTableStyleElementTypeCount; ++type) {
        if (dxfs[i][type] < 0) continue;
        w_.WriteStartElement2(u"tableStyleElement", false);
        w_.WriteAttribute(u"type", TableStyleTypeName(type));
        // The element exists here, because the array holds -1 for a type without one. A size of 1
        // is the default and is left out.
        const int32_t size = style.GetElement(type)->Size;
        if (size != 1) w_.WriteAttributeInt(u"size", size);
        w_.WriteAttributeInt(u"dxfId", dxfs[i][type]);
        w_.WriteEndElement();
      }
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
  }

  void WriteCellStyles() {
    const int32_t styleCount = g_.StyleXFs.Count();
    w_.WriteStartElement(u"cellStyles");
    for (int32_t i = 0; i < g_.Styles.Count(); ++i) {
      const TStyleRecord& style = *g_.Styles.GetItem(i);
      // A style without a name, or pointing outside the style formats, is left out.
      if (style.StyleXF < 0 || style.StyleXF >= styleCount || style.Name.empty()) continue;
      w_.WriteStartElement2(u"cellStyle", false);
      w_.WriteAttribute(u"name", style.Name);
      w_.WriteAttributeInt(u"xfId", style.StyleXF);
      if (style.BuiltInId >= 0) w_.WriteAttributeInt(u"builtinId", style.BuiltInId);
      // A level is written only for a built-in style, and only in the range 0 to 254.
      if (style.BuiltInId >= 0 && style.Level >= 0 && style.Level < 255) w_.WriteAttributeInt(u"iLevel", style.Level);
      w_.WriteAttributeBoolDef(u"hidden", style.Hidden, false);
      w_.WriteEndElement();
    }
    w_.WriteEndElement();
  }
};

}  // namespace

// A failure raised while writing, such as no sheet the format can hold, leaves the stream with
// whatever was written before it.
void SaveXlsxPackage(TWorkbook& book, plat::TStream& stream, const TXlsxSaveOptions& options) {
  TXlsxWriter(book, stream, options).Write();
}

}  // namespace dzv
