// The grid IO component's workbook over the workbook object, until the
// older BIFF8 engine takes its place: files are opened as .xls only, saved
// as .xls only.

#include <fstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ImagePropertiesIntf.h"
#include "engine/formulas/NamedRanges.h"
#include "gridbridge/LegacyXlsFile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace gridbridge {

namespace {

// The compound file signature every BIFF8 workbook starts with.
bool HasCompoundFileSignature(const plat::UString& fileName) {
  // A file counts as a workbook only if its first eight bytes match this table.
  static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::ifstream in(plat::ToUtf8(fileName), std::ios::binary);
  unsigned char head[8] = {};
  // A file that cannot be opened, or holds fewer than eight bytes, fails the read and is refused.
  if (!in.read(reinterpret_cast<char*>(head), 8)) return false;
  return std::equal(std::begin(head), std::end(head), std::begin(kSignature));
}

// Insert modes of the model's range insertion: whole rows down, whole
// columns right.
constexpr int32_t kInsertRows = 2;
constexpr int32_t kInsertCols = 3;

// Used both for a wrong signature and for an engine failure while opening, so callers always see
// the same message naming the file.
[[noreturn]] void RaiseInvalid(const plat::UString& fileName) {
  throw plat::Exception(u"The file \"" + fileName + u"\" is invalid");
}

// Puts ILegacyXlsFile onto one TDzvSpreadsheet. Sheets on this interface are numbered from 1:
// SelectSheet loops from 1 to the count, and model calls get GetActiveSheet() - 1. Calls without a
// sheet argument pass through to the workbook as they are.
class TWorkbookXlsFile : public ILegacyXlsFile {
 public:
  // The workbook is created with overwriting allowed, so Save may replace an existing file.
  TWorkbookXlsFile() { book_->AllowOverwritingFiles = true; }

  void OpenFile(const plat::UString& fileName) override {
    if (!HasCompoundFileSignature(fileName)) RaiseInvalid(fileName);
    try {
      book_->OpenFile(fileName, dzv::TFileFormats::Xls);
    } catch (const plat::Exception&) {
      RaiseInvalid(fileName);
    }
  }
  void NewFile() override { book_->NewFile(1); }
  void Save(const plat::UString& fileName) override {
    book_->SaveToFile(fileName, dzv::TFileFormats::Xls, u'\t', nullptr);
  }
  // Closing discards the whole workbook by putting a fresh one in its place. The old one is freed
  // through unique_ptr.
  void CloseFile() override { book_ = std::make_unique<dzv::TDzvSpreadsheet>(); }

  int32_t SheetCount() override { return book_->GetSheetCount(); }
  int32_t GetActiveSheet() override { return book_->GetActiveSheet(); }
  void SetActiveSheet(int32_t sheet) override { book_->SetActiveSheet(sheet); }
  plat::UString GetActiveSheetName() override { return book_->GetActiveSheetName(); }
  void SetActiveSheetName(const plat::UString& name) override { book_->SetActiveSheetName(name); }
  // Only the given sheet stays selected. With 3 sheets and sheet 2, sheets 1 and 3 are deselected,
  // and sheet 2 also becomes the active one.
  void SelectSheet(int32_t sheet) override {
    for (int32_t s = 1; s <= book_->GetSheetCount(); ++s) book_->SetSheetSelected(s, s == sheet);
    book_->SetActiveSheet(sheet);
  }
  // Adds exactly one sheet at position before.
  void InsertEmptySheet(int32_t before) override { book_->InsertAndCopySheets(0, before, 1); }
  void ClearSheet() override { book_->ClearSheet(); }
  // Whole empty rows (columns) shifted in through the model's range
  // insertion, which moves formulas, names and the sheet's other parts along.
  void InsertRows(int32_t row, int32_t count) override {
    // The 1-based row becomes the model's zero-based index. InsertRows(5, 2), for example, passes
    // row 4 as the band, the same row 4 as the destination, a row count of 2 and a column count of
    // 0. The band spans every column up to MaxColumn.
    const dzv::TXlsCellRange band = dzv::TXlsCellRange::Create(row - 1, 0, row - 1, dzv::DzvConsts::MaxColumn());
    // The model numbers sheets from 0, hence GetActiveSheet() - 1.
    book_->Model().InsertAndCopyRange(book_->GetActiveSheet() - 1, band, row - 1, 0, count, 0, kInsertRows,
                                      dzv::kRangeCopyShiftOnly);
  }
  void InsertCols(int32_t col, int32_t count) override {
    // The column counterpart: a band on zero-based column col - 1 across every row up to MaxRow,
    // with a row count of 0 and a column count of count.
    const dzv::TXlsCellRange band = dzv::TXlsCellRange::Create(0, col - 1, dzv::DzvConsts::MaxRow(), col - 1);
    book_->Model().InsertAndCopyRange(book_->GetActiveSheet() - 1, band, 0, col - 1, 0, count, kInsertCols,
                                      dzv::kRangeCopyShiftOnly);
  }
  // Does nothing here. CommentCountInRow and GetCommentText read comments straight from the
  // workbook.
  void ParseComments() override {}

  int32_t GetSheetZoom() override { return book_->GetSheetZoom(); }
  int32_t MaxRow() override { return book_->GetRowCount(); }
  int32_t MaxCol() override { return book_->GetColCountOnSheet(book_->GetActiveSheet(), false); }
  int32_t GetDefaultRowHeight() override { return book_->GetDefaultRowHeight(); }
  int32_t GetDefaultColWidth() override { return book_->GetDefaultColWidth(); }
  int32_t GetRowHeight(int32_t row) override { return book_->GetRowHeight(row); }
  int32_t GetColWidth(int32_t col) override { return book_->GetColWidth(col); }
  int32_t GetRowOutlineLevel(int32_t row) override { return book_->GetRowOutlineLevel(row); }
  dzv::TXlsCellRange GetCellMergedBounds(int32_t row, int32_t col) override { return book_->GetMergedCell(row, col); }
  dzv::TCellValue GetCellValue(int32_t row, int32_t col) override { return book_->GetCellValue(row, col); }
  dzv::TDzvFormat GetCellVisibleFormat(int32_t row, int32_t col) override {
    return book_->GetCellVisibleFormatDef(row, col);
  }
  bool GetOptions1904Dates() override { return book_->GetDates1904(); }
  plat::UString FormatValue(const dzv::TCellValue& value, const plat::UString& numberFormat,
                            dzv::TUIColor& color) override {
    // The workbook is passed to the formatter. color is passed by reference for the formatter to
    // use, and only the plain text of the result is returned.
    return dzv::TDzvNumberFormat::FormatValue(value, numberFormat, color, book_.get()).GetValue();
  }
  dzv::TUIColor GetPaletteColor(int32_t index) override { return book_->GetColorPalette(index); }
  void SetPaletteColor(int32_t index, dzv::TUIColor color) override { book_->SetColorPalette(index, color); }
  std::vector<bool> GetUsedPaletteColors() override { return book_->GetUsedPaletteColors(); }
  int32_t CommentCountInRow(int32_t row) override { return book_->CommentCountInRow(row); }
  plat::UString GetCommentText(int32_t row, int32_t index) override {
    dzv::TRichString text;
    // Comment text arrives as a rich string. Only its plain value is returned, and its font runs
    // are dropped.
    book_->GetCommentText(row, index, text);
    return text.GetValue();
  }
  int32_t GetCommentColumn(int32_t row, int32_t index) override { return book_->GetCommentColumn(row, index); }
  int32_t GetPictureCount() override { return book_->GetImageCount(); }
  plat::TBytes GetPicture(int32_t index, dzv::TClientAnchor& anchor) override {
    plat::TMemoryStream data;
    dzv::TXlsImgType type = dzv::TXlsImgType::Unknown;
    // The image type the engine reports is read into type but not passed on, so callers get only
    // the bytes.
    book_->GetImage(index, plat::UString(), false, data, type);
    std::shared_ptr<dzv::IImageProperties> properties;
    book_->GetImageProperties(index, properties);
    // If the engine gives no properties for this index, anchor is set to TClientAnchor::Null()
    // rather than left as it was.
    anchor = properties ? properties->GetAnchor() : dzv::TClientAnchor::Null();
    return data.Bytes();
  }

  int32_t AddFormat(const dzv::TDzvFormat& format) override { return book_->AddFormat(format); }
  void SetCellFormat(int32_t row, int32_t col, int32_t xf) override { book_->SetCellFormat(row, col, xf); }
  void SetCellString(int32_t row, int32_t col, const plat::UString& text, int32_t xf) override {
    book_->SetCellString(row, col, text, xf);
  }
  void SetCellFromText(int32_t row, int32_t col, const plat::UString& text, int32_t xf,
                       const std::vector<plat::UString>& dateFormats) override {
    // Unlike the other setters, this one names the sheet explicitly as the active one. It passes
    // the text as a rich string together with dateFormats.
    book_->SetCellFromString(book_->GetActiveSheet(), row, col, dzv::TRichString::Create(text), xf, dateFormats);
  }
  void SetCellFormula(int32_t row, int32_t col, const plat::UString& formula, int32_t xf) override {
    // The formula text is turned into a TFormula and stored as the cell's value with format xf.
    book_->SetCellValue(row, col, dzv::TCellValue::FromFormula(dzv::TFormula::Create(formula)), xf);
  }
  void MergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) override {
    book_->MergeCells(firstRow, firstCol, lastRow, lastCol);
  }
  void SetRowHeight(int32_t row, int32_t height) override { book_->SetRowHeight(row, height); }
  void SetColWidth(int32_t col, int32_t width) override { book_->SetColWidth(col, width); }
  // Always raises. Images can be read through this class but not added.
  void AddImage(const plat::TBytes&, const dzv::TClientAnchor&) override { dzv::RaiseNotAvailable("AddImage"); }
  int32_t GetPrintOptions() override { return book_->GetPrintOptions(); }
  void SetPrintOptions(int32_t value) override { book_->SetPrintOptions(value); }
  void SetPrintScale(int32_t value) override { book_->SetPrintScale(value); }
  void SetPrintTitles(const plat::UString& formula) override {
    const int32_t sheet = book_->GetActiveSheet();
    dzv::TWorkbookGlobals& globals = *book_->Model().Globals;
    // The built-in name is a single character, and each sheet is looked up under it.
    const plat::UString name(1, u'\x07');
    // Both sheet arguments are the active sheet, so the name is scoped to that sheet and flagged
    // as built-in.
    const dzv::TXlsNamedRange range = dzv::TXlsNamedRange::CreateWithFormula(
        name, sheet, sheet, formula, dzv::TXlsNamedRange::kOptionBuiltIn);
    // Names are looked up by zero-based sheet. A negative index means the sheet has no such name
    // yet. Otherwise the existing name is replaced, so calling twice leaves only the second
    // formula.
    const int32_t existing = globals.Names.GetNameIndex(sheet - 1, name);
    if (existing >= 0) globals.Names.SetName(existing, range, *book_);
    else globals.Names.AddName(range, *book_);
  }
  void SetOutlineSummaryRowsBelowDetail(bool value) override { book_->SetOutlineSummaryRowsBelow(value); }
  void SetOutlineSummaryColsRightOfDetail(bool value) override { book_->SetOutlineSummaryColsRight(value); }
  void SetShowGridLines(bool value) override { book_->SetShowGridLines(value); }

 private:
  // Created with the object and replaced by CloseFile. Every method works on the workbook it
  // currently holds.
  std::unique_ptr<dzv::TDzvSpreadsheet> book_ = std::make_unique<dzv::TDzvSpreadsheet>();
};

}  // namespace

// The class sits in an unnamed namespace, so callers reach it only through ILegacyXlsFile.
std::unique_ptr<ILegacyXlsFile> CreateWorkbookXlsFile() { return std::make_unique<TWorkbookXlsFile>(); }

}  // namespace gridbridge
