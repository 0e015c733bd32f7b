// The grid IO component's workbook over the older BIFF8 engine: one file
// object, connected for the whole life of the bridge, answering in the main
// engine's value types (cell values, formats, colours, anchors).

#include "engine/core/DzvFormat.h"
#include "engine/core/Formula.h"
#include "gridbridge/LegacyXlsFile.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsFormatValue.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace gridbridge {

namespace legacyxlsfilebridge {

namespace lx = legacyxls;

// Colour indexes of the older engine are BIFF8 indexes less 7: palette
// entries 1 to 56, the automatic colours above.
constexpr int32_t kBiff8Offset = 7;
// With the offset taken off, ToExcelColor(kAutomaticFont) gives back BIFF8 index 0x7FFF, and the
// border and pattern values give back 64 and 65 in the same way, so the automatic colours survive
// a round trip through both engines.
constexpr int32_t kAutomaticFont = 0x7FFF - kBiff8Offset;
constexpr int32_t kAutomaticBorder = 64 - kBiff8Offset;
constexpr int32_t kAutomaticPatternFg = 64 - kBiff8Offset;
constexpr int32_t kAutomaticPatternBg = 65 - kBiff8Offset;

// Adds the offset back before building the colour, so an older index of 1 is BIFF8 index 8 and the
// automatic constants above return to their BIFF8 values.
dzv::TExcelColor ToExcelColor(int32_t colorIndex) { return dzv::TExcelColor::FromBiff8Index(colorIndex + kBiff8Offset); }

// Only an indexed colour inside the palette range keeps its number. An RGB colour, any other
// colour type, or an index outside 1 to 56 (60, say) becomes the caller's automatic value, so such
// a colour is lost on writing rather than matched to a near palette entry.
int32_t ToColorIndex(const dzv::TExcelColor& color, int32_t automatic) {
  if (color.ColorType == dzv::TColorType::Indexed && color.Index >= 1 && color.Index <= 56) return color.Index;
  return automatic;
}

// 0x00BBGGRR of the older engine to an opaque ARGB colour and back.
dzv::TUIColor ToUIColor(lx::TColor c) {
  // The older engine keeps red in the low byte. 0x0000FF becomes red 0xFF, green 0 and blue 0.
  return dzv::TUIColor::FromRgb(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
}

lx::TColor ToColor(dzv::TUIColor c) {
  // ARGB 0xFF112233 gives 0x332211: red and blue swap places, green stays, and the alpha byte is
  // dropped.
  const uint32_t argb = c.ToArgb();
  return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

dzv::TDzvFont ToDzvFont(const lx::TDzvFont& f) {
  // Init supplies the defaults for every field the older font does not carry.
  dzv::TDzvFont r = dzv::TDzvFont::Init();
  r.Name = f.Name;
  r.Size20 = f.Size20;
  r.Color = ToExcelColor(f.ColorIndex);
  uint16_t style = 0;
  // Each older style enumerator's ordinal s becomes bit s of the mask, so both engines must list
  // their styles in the same order up to flsSubscript; any style after it is not carried.
  for (int32_t s = 0; s <= static_cast<int32_t>(lx::TDzvFontStyle::flsSubscript); ++s)
    if (f.Style.Contains(static_cast<lx::TDzvFontStyle>(s))) style = static_cast<uint16_t>(style | (1u << s));
  r.Style = style;
  // The underline kinds are cast straight across, which needs both enums to number them alike.
  r.Underline = static_cast<dzv::TDzvUnderline>(f.Underline);
  r.Family = f.Family;
  r.CharSet = f.CharSet;
  return r;
}

lx::TDzvFont ToLegacyFont(const dzv::TDzvFont& f) {
  lx::TDzvFont r;
  r.Name = f.Name;
  // Narrowed to 16 bits; a size above 65535 twentieths would wrap.
  r.Size20 = static_cast<uint16_t>(f.Size20);
  // A font colour the palette cannot hold is written as automatic.
  r.ColorIndex = ToColorIndex(f.Color, kAutomaticFont);
  // Only mask bits up to the position of flsSubscript are read; higher bits are ignored.
  for (int32_t s = 0; s <= static_cast<int32_t>(lx::TDzvFontStyle::flsSubscript); ++s)
    if (f.Style & (1u << s)) r.Style.Include(static_cast<lx::TDzvFontStyle>(s));
  r.Underline = static_cast<lx::TDzvUnderline>(f.Underline);
  r.Family = f.Family;
  r.CharSet = f.CharSet;
  return r;
}

dzv::TDzvOneBorder ToDzvBorder(const lx::TDzvOneBorder& b) {
  // The border style is cast straight across, so both engines must number their styles alike.
  return dzv::TDzvOneBorder::Create(static_cast<dzv::TDzvBorderStyle>(b.Style), ToExcelColor(b.ColorIndex));
}

lx::TDzvOneBorder ToLegacyBorder(const dzv::TDzvOneBorder& b) {
  // A border colour outside the palette is written as automatic.
  return lx::TDzvOneBorder{static_cast<lx::TDzvBorderStyle>(b.Style), ToColorIndex(b.Color, kAutomaticBorder)};
}

// Each border converted by One; the diagonal styles number their values
// alike.
template <class TFrom, class TTo, class TOne>
void CopyBorders(const TFrom& f, TTo& r, TOne One) {
  // One is ToDzvBorder when reading and ToLegacyBorder when writing, so a single template serves
  // both directions.
  r.Left = One(f.Left);
  r.Right = One(f.Right);
  r.Top = One(f.Top);
  r.Bottom = One(f.Bottom);
  r.Diagonal = One(f.Diagonal);
  r.DiagonalStyle = static_cast<decltype(r.DiagonalStyle)>(f.DiagonalStyle);
}

// The fields both formats have under the same names (the vertical
// alignments number their values alike).
template <class TFrom, class TTo>
void CopyAlignmentAndProtection(const TFrom& f, TTo& r) {
  r.VAlignment = static_cast<decltype(r.VAlignment)>(f.VAlignment);
  r.Locked = f.Locked;
  r.Hidden = f.Hidden;
  r.WrapText = f.WrapText;
  r.ShrinkToFit = f.ShrinkToFit;
  r.Rotation = f.Rotation;
  r.Indent = f.Indent;
}

dzv::TDzvFormat ToDzvFormat(const lx::TDzvFormat& f) {
  // CreateStandard gives values to the fields the older format has no counterpart for; the lines
  // below then overwrite the shared ones.
  dzv::TDzvFormat r = dzv::TDzvFormat::CreateStandard();
  r.Font = ToDzvFont(f.Font);
  r.Borders = dzv::TDzvBorders::Init();
  CopyBorders(f.Borders, r.Borders, ToDzvBorder);
  r.Format = f.Format;
  // Both number the patterns from 1 (none) and 2 (solid) on.
  r.FillPattern.Pattern = static_cast<dzv::TDzvPatternStyle>(f.FillPattern.Pattern);
  // Automatic pattern colours come back as BIFF8 indexes 64 and 65 through the offset, and not as
  // palette entries.
  r.FillPattern.FgColor = ToExcelColor(f.FillPattern.FgColorIndex);
  r.FillPattern.BgColor = ToExcelColor(f.FillPattern.BgColorIndex);
  // Read without a range check. Writing accepts only 0 to 6.
  r.HAlignment = static_cast<dzv::THDzvAlignment>(f.HAlignment);
  CopyAlignmentAndProtection(f, r);
  return r;
}

lx::TDzvFormat ToLegacyFormat(const dzv::TDzvFormat& f) {
  lx::TDzvFormat r;
  r.Font = ToLegacyFont(f.Font);
  CopyBorders(f.Borders, r.Borders, ToLegacyBorder);
  r.Format = f.Format;
  const int32_t pattern = static_cast<int32_t>(f.FillPattern.Pattern);
  // A pattern outside 1 to 19 is written as 1 (none); for example 25 becomes 1.
  r.FillPattern.Pattern = static_cast<lx::TDzvPatternStyle>(pattern >= 1 && pattern <= 19 ? pattern : 1);
  r.FillPattern.FgColorIndex = ToColorIndex(f.FillPattern.FgColor, kAutomaticPatternFg);
  r.FillPattern.BgColorIndex = ToColorIndex(f.FillPattern.BgColor, kAutomaticPatternBg);
  const int32_t h = static_cast<int32_t>(f.HAlignment);
  // A horizontal alignment above 6 is written as 0; for example 7 becomes 0.
  r.HAlignment = static_cast<lx::THDzvAlignment>(h <= 6 ? h : 0);
  CopyAlignmentAndProtection(f, r);
  return r;
}

// Builds a formula's cached result. A date comes back as its serial number, so the date kind is
// lost, and an empty variant gives the default value.
dzv::TSingleFormulaValue ToFormulaValue(const lx::TXlsVariant& v) {
  if (const auto* d = std::get_if<double>(&v)) return dzv::TSingleFormulaValue::FromNumber(*d);
  if (const auto* i = std::get_if<int64_t>(&v)) return dzv::TSingleFormulaValue::FromNumber(static_cast<double>(*i));
  if (const auto* t = std::get_if<lx::TXlsDate>(&v)) return dzv::TSingleFormulaValue::FromNumber(t->Serial);
  if (const auto* s = std::get_if<plat::UString>(&v)) return dzv::TSingleFormulaValue::FromString(*s);
  if (const auto* b = std::get_if<bool>(&v)) return dzv::TSingleFormulaValue::FromBoolean(*b);
  if (const auto* e = std::get_if<lx::TXlsError>(&v)) return dzv::TSingleFormulaValue::FromError(e->Code);
  return dzv::TSingleFormulaValue();
}

dzv::TCellValue ToCellValue(const lx::TXlsVariant& v) {
  if (const auto* d = std::get_if<double>(&v)) return dzv::TCellValue::FromNumber(*d);
  // Unlike the formula result above, which turns every integer into a double, a plain cell keeps a
  // 64-bit integer as an Int64 value.
  if (const auto* i = std::get_if<int64_t>(&v)) return dzv::TCellValue::FromInt64(*i);
  if (const auto* t = std::get_if<lx::TXlsDate>(&v)) return dzv::TCellValue::FromNumber(t->Serial);
  if (const auto* s = std::get_if<plat::UString>(&v)) return dzv::TCellValue::FromString(*s);
  if (const auto* b = std::get_if<bool>(&v)) return dzv::TCellValue::FromBoolean(*b);
  if (const auto* e = std::get_if<lx::TXlsError>(&v)) return dzv::TCellValue::FromError(e->Code);
  return dzv::TCellValue::Empty();
}

// A DateTime is written as its number. A formula cell turns into its cached result by one
// recursive call. Any kind not listed becomes an empty variant.
lx::TXlsVariant ToVariant(const dzv::TCellValue& v) {
  switch (v.Kind) {
    case dzv::TCellValueKind::Number:
    case dzv::TCellValueKind::DateTime: return v.Number;
    case dzv::TCellValueKind::StringValue: return v.GetAsString();
    case dzv::TCellValueKind::Boolean: return v.GetAsBoolean();
    case dzv::TCellValueKind::Error: return lx::TXlsError{static_cast<uint8_t>(v.GetAsError())};
    case dzv::TCellValueKind::Formula: return ToVariant(dzv::TCellValue::FromSingleFormulaValue(v.FormulaResult));
    default: return std::monostate{};
  }
}

// Most calls pass straight to the file object, with rows and columns 1-based on both sides.
// Comment and picture indexes are turned from 1-based to 0-based here, and values, formats and
// colours go through the converters above.
class TLegacyXlsFileBridge final : public ILegacyXlsFile {
 public:
  // Replacing an existing file is the component's decision, made before it
  // saves; the file object writes beside the target and renames over it.
  TLegacyXlsFileBridge() : file_(nullptr, true) { file_.Connect(); }
  ~TLegacyXlsFileBridge() override { file_.Disconnect(); }

  void OpenFile(const plat::UString& fileName) override { file_.OpenFile(fileName); }
  void NewFile() override { file_.NewFile(1); }
  void Save(const plat::UString& fileName) override { file_.Save(false, fileName); }
  void CloseFile() override { file_.CloseFile(); }

  int32_t SheetCount() override { return file_.SheetCount(); }
  int32_t GetActiveSheet() override { return file_.GetActiveSheet(); }
  void SetActiveSheet(int32_t sheet) override { file_.SetActiveSheet(sheet); }
  plat::UString GetActiveSheetName() override { return file_.GetActiveSheetName(); }
  void SetActiveSheetName(const plat::UString& name) override { file_.SetActiveSheetName(name); }
  void SelectSheet(int32_t sheet) override { file_.SelectSheet(sheet); }
  void InsertEmptySheet(int32_t before) override { file_.InsertAndCopySheets(0, before, 1); }
  void ClearSheet() override { file_.ClearSheet(); }
  // Copies of the last row (column), which lies beyond anything a sheet
  // holds, are empty rows (columns) moving the sheet's own down (right).
  void InsertRows(int32_t row, int32_t count) override { file_.InsertAndCopyRows(65536, 65536, row, count, false); }
  void InsertCols(int32_t col, int32_t count) override { file_.InsertAndCopyCols(256, 256, col, count, false); }
  void ParseComments() override { file_.ParseComments(); }

  int32_t GetSheetZoom() override { return file_.GetSheetZoom(); }
  int32_t MaxRow() override { return file_.MaxRow(); }
  int32_t MaxCol() override { return file_.MaxCol(); }
  int32_t GetDefaultRowHeight() override { return file_.GetDefaultRowHeight(); }
  int32_t GetDefaultColWidth() override { return file_.GetDefaultColWidth(); }
  int32_t GetRowHeight(int32_t row) override { return file_.GetRowHeight(row); }
  int32_t GetColWidth(int32_t col) override { return file_.GetColumnWidth(col); }
  int32_t GetRowOutlineLevel(int32_t row) override { return file_.GetRowOutlineLevel(row); }
  dzv::TXlsCellRange GetCellMergedBounds(int32_t row, int32_t col) override {
    const lx::TXlsCellRange r = file_.GetCellMergedBounds(row, col);
    // A one-cell range means the cell is not merged. A1 alone (Top = Bottom = 1, Left = Right = 1)
    // gives Null. Note that Create takes Top, Left, Bottom, Right in that order.
    if (r.Left == r.Right && r.Top == r.Bottom) return dzv::TXlsCellRange::Null();
    return dzv::TXlsCellRange::Create(r.Top, r.Left, r.Bottom, r.Right);
  }
  dzv::TCellValue GetCellValue(int32_t row, int32_t col) override {
    const lx::TXlsCellValue v = file_.GetCellValueX(row, col);
    if (!v.IsFormula) return ToCellValue(v.Value);
    // The formula text gets a leading '=' when it lacks one, so "SUM(A1:A3)" becomes
    // "=SUM(A1:A3)". The cached result travels along with it.
    plat::UString text = file_.GetCellFormula(row, col);
    if (!text.starts_with(u"=")) text.insert(text.begin(), u'=');
    return dzv::TCellValue::FromFormula(dzv::TFormula::Create(std::move(text), ToFormulaValue(v.Value)));
  }
  dzv::TDzvFormat GetCellVisibleFormat(int32_t row, int32_t col) override {
    // A negative id means there is no format at that level, so the search falls back from the cell
    // to its row, then its column, then the workbook default.
    int32_t xf = file_.GetCellFormat(row, col);
    if (xf < 0) xf = file_.GetRowFormat(row);
    if (xf < 0) xf = file_.GetColumnFormat(col);
    if (xf < 0) xf = file_.DefaultFormatId();
    return ToDzvFormat(file_.GetFormatList(xf));
  }
  bool GetOptions1904Dates() override { return file_.GetOptions1904Dates(); }
  plat::UString FormatValue(const dzv::TCellValue& value, const plat::UString& numberFormat,
                            dzv::TUIColor& color) override {
    // The colour stays at -1 when the number format names none, and the caller's colour is then
    // left untouched. A caller must pass in an empty colour to see "none".
    int32_t shown = -1;
    plat::UString text =
        lx::XlsFormatValue(ToVariant(value), numberFormat, file_.GetOptions1904Dates(), nullptr, shown);
    if (shown >= 0) color = ToUIColor(static_cast<lx::TColor>(shown));
    return text;
  }
  dzv::TUIColor GetPaletteColor(int32_t index) override { return ToUIColor(file_.GetColorPalette(index)); }
  void SetPaletteColor(int32_t index, dzv::TUIColor color) override { file_.SetColorPalette(index, ToColor(color)); }
  std::vector<bool> GetUsedPaletteColors() override { return file_.GetUsedPaletteColors(); }
  int32_t CommentCountInRow(int32_t row) override { return file_.GetCommentsCount(row); }
  // The interface counts comments from 1 and the file object counts from 0, so index 1 reads entry
  // 0.
  plat::UString GetCommentText(int32_t row, int32_t index) override { return file_.GetCommentText(row, index - 1); }
  int32_t GetCommentColumn(int32_t row, int32_t index) override { return file_.GetCommentColumn(row, index - 1); }
  int32_t GetPictureCount() override { return file_.GetPicturesCount(0); }
  plat::TBytes GetPicture(int32_t index, dzv::TClientAnchor& anchor) override {
    plat::TMemoryStream data;
    lx::TXlsImgTypes type = lx::TXlsImgTypes::xli_Unknown;
    lx::TClientAnchor a;
    // The picture index is made 0-based here, in the same way as the comment indexes; the image
    // type read back is not used.
    file_.GetPicture(0, index - 1, &data, type, a);
    // The ten anchor fields are copied by name into the main engine's anchor.
    anchor = dzv::TClientAnchor::Create(false, a.Flag, a.Row1, a.Dy1, a.Col1, a.Dx1, a.Row2, a.Dy2, a.Col2, a.Dx2);
    return data.Bytes();
  }

  int32_t AddFormat(const dzv::TDzvFormat& format) override { return file_.AddFormat(ToLegacyFormat(format)); }
  void SetCellFormat(int32_t row, int32_t col, int32_t xf) override { file_.SetCellFormat(row, col, xf); }
  void SetCellString(int32_t row, int32_t col, const plat::UString& text, int32_t xf) override {
    // The text is stored as a string even when it reads as a number or a date, unlike
    // SetCellFromText.
    file_.SetCellValueX(row, col, lx::TXlsCellValue{text, xf, false});
  }
  void SetCellFromText(int32_t row, int32_t col, const plat::UString& text, int32_t xf,
                       const plat::UString& dateFormat, const plat::UString& timeFormat) override {
    // A negative xf means no format is given, so the overload without a format is used, with the
    // same date and time patterns.
    if (xf >= 0) file_.SetCellString(row, col, text, file_.GetFormatList(xf), dateFormat, timeFormat);
    else file_.SetCellString(row, col, text, dateFormat, timeFormat);
  }
  // A formula the engine cannot read is kept as the text it is, so the
  // rest of the grid is still written.
  void SetCellFormula(int32_t row, int32_t col, const plat::UString& formula, int32_t xf) override {
    try {
      // The format is applied only after the formula has been accepted. On failure the text itself
      // is stored with the same xf, so no exception reaches the caller.
      file_.SetCellFormula(row, col, formula);
    } catch (const plat::Exception&) {
      file_.SetCellValueX(row, col, lx::TXlsCellValue{formula, xf, false});
      return;
    }
    if (xf >= 0) file_.SetCellFormat(row, col, xf);
  }
  void MergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) override {
    file_.MergeCells(firstRow, firstCol, lastRow, lastCol);
  }
  void SetRowHeight(int32_t row, int32_t height) override { file_.SetRowHeight(row, height); }
  void SetColWidth(int32_t col, int32_t width) override { file_.SetColumnWidth(col, width); }
  void AddImage(const plat::TBytes& png, const dzv::TClientAnchor& anchor) override {
    lx::TImageProperties p;
    p.Col1 = anchor.Col1;
    p.dx1 = anchor.Dx1;
    p.Row1 = anchor.Row1;
    p.dy1 = anchor.Dy1;
    p.Col2 = anchor.Col2;
    p.dx2 = anchor.Dx2;
    p.Row2 = anchor.Row2;
    p.dy2 = anchor.Dy2;
    // The anchor is copied field by field. Every image is added as PNG with move-and-resize
    // anchoring, whatever the bytes are.
    file_.AddImage(png, lx::TXlsImgTypes::xli_Png, p, lx::TDzvAnchorType::at_MoveAndResize);
  }
  int32_t GetPrintOptions() override { return file_.GetPrintOptions(); }
  // Only the low 8 bits of the value reach the file.
  void SetPrintOptions(int32_t value) override { file_.SetPrintOptions(static_cast<uint8_t>(value)); }
  void SetPrintScale(int32_t value) override { file_.SetPrintScale(value); }
  // The built-in name "\a" of the active sheet, replacing an earlier one.
  void SetPrintTitles(const plat::UString& formula) override {
    lx::TXlsNamedRange range;
    range.Name = plat::UString(1, u'\x07');
    range.RangeFormula = formula;
    range.OptionFlags = 0x20;
    // Scoping the name to the active sheet is what lets each sheet hold its own print titles.
    range.NameSheetIndex = file_.GetActiveSheet();
    file_.AddRange(range);
  }
  void SetOutlineSummaryRowsBelowDetail(bool value) override { file_.SetOutlineSummaryRowsBelowDetail(value); }
  void SetOutlineSummaryColsRightOfDetail(bool value) override { file_.SetOutlineSummaryColsRightOfDetail(value); }
  void SetShowGridLines(bool value) override { file_.SetShowGridLines(value); }

 private:
  lx::TLegacyXlsFile file_;
};

}  // namespace legacyxlsfilebridge

// Each call makes a new bridge whose file object is connected in the constructor and disconnected
// when the returned pointer frees it.
std::unique_ptr<ILegacyXlsFile> CreateLegacyXlsFile() {
  return std::make_unique<legacyxlsfilebridge::TLegacyXlsFileBridge>();
}

}  // namespace gridbridge
