// The cell slots of the workbook object: typed getters and setters, typed-in
// text converted to values with a matching format, the text, colour and
// HTML a cell shows, one cell copied from another workbook, the walk over
// the stored cells of a row, and the format conditional formatting gives a
// cell. Rows, columns and sheets are 1-based here and 0-based in the cell
// table.

#include <optional>

#include "engine/api/CellTextConversion.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/RowColLists.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/SheetList.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellValue.h"
#include "engine/core/ConditionalFormats.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DzvHtml.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Encodings.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/RichString.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxTableStyleFormat.h"

namespace dzv {

namespace {

// Kinds passed to FormulaTokenText. ConvertString and StoreCellValue compare typed text with the
// texts these give, not with fixed characters.
constexpr int32_t kTokenTrue = 1;
constexpr int32_t kTokenFalse = 2;
constexpr int32_t kTokenFormulaStart = 3;
constexpr int32_t kTokenArrayOpen = 9;

// Used wherever a cell is written or walked by index. GetCellValueOnSheet and the row walk test
// sheet.Cells themselves and answer empty or 0 instead of raising.
TCellList& CellsOf(TSheet& sheet) {
  // A chart sheet keeps no cells.
  if (!sheet.Cells) DzvRaiseCoreError(0);
  return *sheet.Cells;
}

// True for the code pages treated as Unicode. For them ForEncoding returns the HTML untouched,
// since every character is taken to fit.
bool IsUnicodeCodePage(uint32_t codePage) {
  return codePage == 65001 || codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
}

// Characters the encoding cannot hold become numeric character references.
plat::UString ForEncoding(plat::UString html, const TDzvEncoding* encoding) {
  // A null encoding also leaves the HTML as it is.
  if (encoding == nullptr || IsUnicodeCodePage(encoding->CodePage())) return html;
  plat::UString result;
  result.reserve(html.size());
  // Characters below 128 are copied as they are. Each other character is tested on its own.
  for (size_t i = 0; i < html.size(); ++i) {
    const char16_t c = html[i];
    if (c < 128) {
      result += c;
      continue;
    }
    uint32_t codePoint = c;
    size_t width = 1;
    // A high surrogate followed by a low one is read as one code point. For example, D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 128512. A lone surrogate stays a single unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < html.size() && html[i + 1] >= 0xDC00 && html[i + 1] < 0xE000) {
      codePoint = 0x10000 + ((c - 0xD800u) << 10) + (html[i + 1] - 0xDC00u);
      width = 2;
    }
    const plat::UString one = html.substr(i, width);
    bool fits = false;
    // Only single units are tried against the encoding, so a surrogate pair always becomes a
    // reference, such as &#128512;.
    if (width == 1) {
      try {
        // A character fits when encoding it to bytes and back gives the same character. A code
        // page that swaps in another character fails this test.
        fits = encoding->GetString(encoding->GetBytes(one)) == one;
      } catch (const plat::Exception&) {
        fits = false;  // no mapping in the code page
      }
    }
    if (fits) {
      result += one;
    } else {
      // The reference is decimal, so U+00E9 becomes &#233;.
      const std::string digits = std::to_string(codePoint);
      result += u"&#" + plat::UString(digits.begin(), digits.end()) + u";";
    }
    // Steps over the low surrogate when a pair was read; the loop's ++i then moves past the unit.
    i += width - 1;
  }
  return result;
}

}  // namespace

// ---- shared parts ----

TSheet& TDzvSpreadsheet::CheckedCellSheet(int32_t row, int32_t col) const {
  // Checks that a sheet is active and that row and column are in the 1-based range, then returns
  // the active sheet. activeSheet_ is 1-based, hence the -1.
  CheckActiveSheet();
  CheckRow(row, false);
  CheckCol(col, false);
  return model_->Sheet(activeSheet_ - 1);
}

// Works like CheckedCellSheet for a given 1-based sheet, which must also be valid. The
// active-sheet check still runs first.
TSheet& TDzvSpreadsheet::CheckedCellSheetOn(int32_t sheet, int32_t row, int32_t col) const {
  CheckActiveSheet();
  CheckSheet(sheet);
  CheckRow(row, false);
  CheckCol(col, false);
  return model_->Sheet(sheet - 1);
}

// Takes a 0-based row and column. The result is the cell's own stored XF, else its row's format
// when the row record has one, else the column's. A column without one (negative) falls back to XF
// 0. For example, an unstored cell in a row formatted with XF 20 gives 20 whatever the column
// holds.
int32_t TDzvSpreadsheet::VisibleXFOf(const TSheet& sheet, int32_t row, int32_t col) {
  if (sheet.Cells) {
    const int32_t own = sheet.Cells->GetXF(row, col, -1);
    if (own >= 0) return own;
    if (const TCellAndRowRecordList* list = sheet.Cells->GetRowList(row);
        list && list->RowRecord && list->RowRecord->HasFormat())
      return list->RowRecord->GetXF();
  }
  return std::max(0, sheet.ColInfo.GetColXF(col));
}

// Row and column come in 1-based; the cell table gets them 0-based.
void TDzvSpreadsheet::StoreCellValue(TSheet& sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf) {
  TCellList& cells = CellsOf(sheet);
  // Flagged once the cell holds its value: in the mode that recalculates on
  // every change the recalculation reads it.
  if (value.IsFormula()) {
    const TFormula formula = value.GetAsFormula();
    const plat::UString arrayOpen = FormulaTokenText(kTokenArrayOpen);
    // A formula whose text begins with the array-open token text skips this branch and is stored
    // through SetCellValue like any other value.
    if (formula.Text.compare(0, arrayOpen.size(), arrayOpen) != 0) {
      // A plain formula is parsed here, where names, functions and other
      // sheets are known; array and table forms go to the cell table.
      int32_t sheetNumber = 1;
      // Finds this sheet's 1-based number by identity among the workbook's sheets. It stays 1 when
      // the sheet is not found.
      for (int32_t i = 0; i < model_->SheetCount(); ++i)
        if (&model_->Sheet(i) == &sheet) sheetNumber = i + 1;
      TFormulaConvertTextToInternal parser(this, formula.Text, sheetNumber);
      parser.SetBaseCell(row, col);
      parser.Parse();
      cells.SetCellFromTokens(row - 1, col - 1, parser.TakeParsedTokens(), xf);
      // A result carried with the formula becomes the record's cached value and is marked
      // calculated. An empty result leaves the record as SetCellFromTokens left it.
      if (TFormulaRecord* record = cells.GetFormula(row - 1, col - 1); record && !formula.Result.IsEmpty()) {
        record->CachedResult = formula.Result;
        record->Calculated = true;
      }
      SetRecalcNeeded(true);
      return;
    }
  }
  cells.SetCellValue(row - 1, col - 1, value, xf);
  SetRecalcNeeded(true);
}

// ---- getters ----

TCellValue TDzvSpreadsheet::GetCellValue(int32_t row, int32_t col, int32_t& xf) {
  // Only validates here; the value is read by GetCellValueOnSheet, which checks again.
  CheckedCellSheet(row, col);
  return GetCellValueOnSheet(activeSheet_, row, col, xf);
}

TCellValue TDzvSpreadsheet::GetCellValueOnSheet(int32_t sheet, int32_t row, int32_t col, int32_t& xf) {
  TSheet& s = CheckedCellSheetOn(sheet, row, col);
  TCellValue value;
  // xf stays -1 when the sheet has no cell table, and the value stays empty.
  xf = -1;
  if (s.Cells) s.Cells->GetValueAndXF(row - 1, col - 1, -1, value, xf);
  return value;
}

// index counts the stored cells of the row from 1, not columns. The table is asked with column 0
// and the 0-based index. Unlike the by-column getter, this raises on a sheet without cells.
TCellValue TDzvSpreadsheet::GetCellValueIndexed(int32_t sheet, int32_t row, int32_t index, int32_t& xf) {
  CheckActiveSheet();
  CheckSheet(sheet);
  CheckRow(row, false);
  TCellValue value;
  xf = -1;
  CellsOf(model_->Sheet(sheet - 1)).GetValueAndXF(row - 1, 0, index - 1, value, xf);
  return value;
}

// ---- setters ----

void TDzvSpreadsheet::SetCellValue(int32_t row, int32_t col, const TCellValue& value, int32_t xf) {
  // Validates against the active sheet, then stores through the on-sheet path.
  CheckedCellSheet(row, col);
  SetCellValueOnSheet(activeSheet_, row, col, value, xf);
}

void TDzvSpreadsheet::SetCellString(int32_t row, int32_t col, const plat::UString& text, int32_t xf) {
  SetCellValue(row, col, TCellValue::FromString(text), xf);
}

void TDzvSpreadsheet::SetCellRichString(int32_t row, int32_t col, const TRichString& text, int32_t xf) {
  SetCellValue(row, col, TCellValue::FromRichString(text), xf);
}

void TDzvSpreadsheet::SetCellNumber(int32_t row, int32_t col, double value, int32_t xf) {
  SetCellValue(row, col, TCellValue::FromNumber(value), xf);
}

void TDzvSpreadsheet::SetCellDateTime(int32_t row, int32_t col, double dateTime, int32_t xf) {
  SetCellValue(row, col, TCellValue::FromDateTime(dateTime), xf);
}

void TDzvSpreadsheet::SetCellInteger(int32_t row, int32_t col, int32_t value, int32_t xf) {
  SetCellValue(row, col, TCellValue::FromInteger(value), xf);
}

void TDzvSpreadsheet::SetCellInt64(int32_t row, int32_t col, int64_t value, int32_t xf) {
  SetCellValue(row, col, TCellValue::FromInt64(value), xf);
}

// The float is widened to double, so the stored number keeps the float's rounding: 0.1f becomes
// 0.100000001490116...
void TDzvSpreadsheet::SetCellSingle(int32_t row, int32_t col, float value, int32_t xf) {
  SetCellValue(row, col, TCellValue::FromNumber(static_cast<double>(value)), xf);
}

void TDzvSpreadsheet::SetCellValueOnSheet(int32_t sheet, int32_t row, int32_t col, const TCellValue& value,
                                          int32_t xf) {
  // All typed setters end here. StoreCellValue parses plain formulas and flags recalculation.
  StoreCellValue(CheckedCellSheetOn(sheet, row, col), row, col, value, xf);
}

void TDzvSpreadsheet::SetCellStringOnSheet(int32_t sheet, int32_t row, int32_t col, const plat::UString& text,
                                           int32_t xf) {
  SetCellValueOnSheet(sheet, row, col, TCellValue::FromString(text), xf);
}

void TDzvSpreadsheet::SetCellNumberOnSheet(int32_t sheet, int32_t row, int32_t col, double value, int32_t xf) {
  SetCellValueOnSheet(sheet, row, col, TCellValue::FromNumber(value), xf);
}

void TDzvSpreadsheet::SetCellIntegerOnSheet(int32_t sheet, int32_t row, int32_t col, int32_t value, int32_t xf) {
  SetCellValueOnSheet(sheet, row, col, TCellValue::FromInteger(value), xf);
}

// ---- typed-in text ----

int32_t TDzvSpreadsheet::AddFormatWithNumberFormat(int32_t xf, const plat::UString& numberFormat) {
  // Keeps xf when its number format already equals the one asked for. Otherwise the changed format
  // goes through AddFormat, which gives back an equal existing XF or adds one.
  TDzvFormat format = GetFormat(xf);
  if (format.Format == numberFormat) return xf;
  format.Format = numberFormat;
  return AddFormat(format);
}

// xf is both input and output: it comes in as the cell's XF and leaves as the XF that shows the
// converted value. The readings are tried in order (formula, number, boolean, date, text), and the
// first that succeeds wins.
TCellValue TDzvSpreadsheet::ConvertString(const TRichString& text, int32_t& xf,
                                          const std::vector<plat::UString>& dateFormats) {
  const plat::UString& s = text.GetValue();
  // Empty text gives an empty value and leaves xf as it came.
  if (s.empty()) return TCellValue::Empty();
  const plat::TFormatSettings& settings = GetFormatSettings().Active();

  const plat::UString first = s.substr(0, 1);
  // A single character is never taken as a formula. The text must start with the formula-start or
  // array-open token text.
  if (s.size() >= 2 && (first == FormulaTokenText(kTokenFormulaStart) || first == FormulaTokenText(kTokenArrayOpen))) {
    try {
      // Parsed only as a test; on success the value holds the text, which StoreCellValue parses
      // again when the cell is written. Sheet 1 is used when no sheet is active.
      TFormulaConvertTextToInternal parser(this, s, std::max(1, activeSheet_));
      parser.Parse();
      // Text that parses but holds unsupported parts falls through to the other readings, as does
      // text that raises.
      if (!parser.HasUnsupported) return TCellValue::FromFormula(TFormula::Create(s));
    } catch (const EDudoZovException&) {
      // Not a formula: the other readings follow.
    }
  }

  double number = 0;
  TNumberTextInfo info;
  // The shared number reader flags an amount with the currency string but
  // leaves it unread: the amount is read here without it.
  if (TryStrToNumberEx(s, true, number, info) ||
      (info.HasCurrency && TryReadCurrencyAmount(s, settings, number))) {
    // The number format follows what the text showed. An exponent gives built-in format 11, and a
    // percent gives 9, or 10 when the text contains the decimal separator. For example, "12%"
    // gives 9 and "12.5%" with separator '.' gives 10. A plain number keeps xf.
    if (info.HasExponent) {
      xf = AddFormatWithNumberFormat(xf, TFormatRecordList::GetBuiltInFormat(11));
    } else if (info.HasPercent) {
      const bool decimals = s.find(settings.DecimalSeparator) != plat::UString::npos;
      xf = AddFormatWithNumberFormat(xf, TFormatRecordList::GetBuiltInFormat(decimals ? 10 : 9));
    } else if (info.HasCurrency) {
      const bool decimals = s.find(settings.DecimalSeparator) != plat::UString::npos;
      // A currency amount takes a format built from the active settings, with decimals when the
      // separator appears in the text.
      xf = AddFormatWithNumberFormat(xf, CurrencyFormatFor(settings, decimals));
    }
    return TCellValue::FromNumber(number);
  }

  // Compared without case against the texts FormulaTokenText gives for the true and false kinds.
  const plat::UString upper = plat::UpperCase(s);
  if (upper == plat::UpperCase(FormulaTokenText(kTokenTrue))) return TCellValue::FromBoolean(true);
  if (upper == plat::UpperCase(FormulaTokenText(kTokenFalse))) return TCellValue::FromBoolean(false);

  std::vector<plat::UString> formats;
  // Blank entries are dropped and the others trimmed before the date reader sees them.
  for (const plat::UString& f : dateFormats) {
    plat::UString trimmed = plat::Trim(f);
    if (!trimmed.empty()) formats.push_back(std::move(trimmed));
  }
  double dateTime = 0;
  if (TryStrToDateTimeSerialEx(s, formats, dateTime)) {
    // The serial depends on the workbook's 1904 date setting. Here it only tests the current
    // format.
    const double serial = DateTimeToSerial(model_->Globals->Dates1904, dateTime);
    const plat::UString current = GetFormat(xf).Format;
    // If the current format already renders the date exactly as typed, xf is kept; otherwise a
    // built-in date format guessed from the text is added. The value returned is the date-time,
    // not the serial.
    if (TDzvNumberFormat::FormatValueToString(TCellValue::FromNumber(serial), current, this) != s)
      xf = AddFormatWithNumberFormat(xf, TFormatRecordList::GetBuiltInFormat(GuessDateTimeFormat(s, settings)));
    return TCellValue::FromDateTime(dateTime);
  }

  // Text with a line break gets wrapping turned on, adding an XF only when wrapping was off.
  if (s.find(u'\n') != plat::UString::npos) {
    TDzvFormat format = GetFormat(xf);
    if (!format.WrapText) {
      format.WrapText = true;
      xf = AddFormat(format);
    }
  }
  // Returns the rich text as given, keeping its runs.
  return TCellValue::FromRichString(text);
}

void TDzvSpreadsheet::SetCellFromString(int32_t sheet, int32_t row, int32_t col, const TRichString& text, int32_t xf,
                                        const std::vector<plat::UString>& dateFormats) {
  // Validation comes first, so a bad cell raises before any format is added.
  CheckedCellSheetOn(sheet, row, col);
  // A negative xf takes the cell's own stored XF, which is still -1 for a cell without one.
  if (xf < 0) xf = GetCellFormatOnSheet(sheet, row, col);
  const TCellValue value = ConvertString(text, xf, dateFormats);
  SetCellValueOnSheet(sheet, row, col, value, xf);
}

// ---- what a cell shows ----

TRichString TDzvSpreadsheet::GetStringFromCell(int32_t sheet, int32_t row, int32_t col, int32_t /*xf*/,
                                               TUIColor& color) {
  // color is reset, so the caller sees a colour only when the number format picked one for this
  // value.
  color = TUIColor::Empty();
  int32_t cellXF = -1;
  const TCellValue value = GetCellValueOnSheet(sheet, row, col, cellXF);
  if (value.IsEmpty()) return TRichString();
  // An XF that is missing or past the table is read as XF 0. The xf argument is ignored; the
  // cell's own XF decides.
  if (cellXF < 0 || cellXF >= model_->Globals->CellXFs.Count()) cellXF = 0;
  return TDzvNumberFormat::FormatValue(value, GetFormat(cellXF).Format, color, this);
}

// Gives the plain text of what the cell shows, dropping runs and colour.
plat::UString TDzvSpreadsheet::GetStringFromCell(int32_t sheet, int32_t row, int32_t col) {
  TUIColor color;
  return GetStringFromCell(sheet, row, col, -1, color).GetValue();
}

void TDzvSpreadsheet::SetCellFromHtml(int32_t row, int32_t col, const plat::UString& html, int32_t xf) {
  TSheet& sheet = CheckedCellSheet(row, col);
  // The rich string is built on the font of xf, or of the cell's visible XF when xf is negative.
  // xf itself is stored unchanged.
  const TDzvFormat base = GetFormat(xf < 0 ? VisibleXFOf(sheet, row - 1, col - 1) : xf);
  SetCellRichString(row, col, TRichString::FromHtml(html, base.Font, this), xf);
}

plat::UString TDzvSpreadsheet::GetHtmlFromCell(int32_t row, int32_t col, THtmlVersion version, THtmlStyle style,
                                               const TDzvEncoding* encoding, bool includeFormat) {
  TSheet& sheet = CheckedCellSheet(row, col);
  int32_t xf = -1;
  // The value and own XF are read here, but the format used below is the visible one. So an
  // unstored cell in a formatted row still takes the row's font and number format.
  TCellValue value = GetCellValueOnSheet(activeSheet_, row, col, xf);
  TDzvFormat format = GetFormat(VisibleXFOf(sheet, row - 1, col - 1));
  const bool xhtml = version == THtmlVersion::XHtml;
  const bool css = style == THtmlStyle::Css;

  if (includeFormat) {
    TDzvFormat conditional;
    std::shared_ptr<TDrawingConditionalFormat> drawing;
    // Conditional formats and table styles can replace the whole format. A Null result keeps the
    // visible one.
    ConditionallyModifiedFormat(format, row, conditional, drawing, true, col);
    if (conditional.IsNotNull()) format = conditional;
  }
  const TDzvFont defaultFont = model_->Globals->GetDefaultFont();
  THtmlFontOptions fontOptions;
  fontOptions.UseCss = css;
  plat::UString closing;
  // The tags that take the default font to the format's font (opened before
  // anything else, closed by `closing`).
  const plat::UString opening =
      includeFormat ? HtmlFontTagOpen(this, defaultFont, format.Font, fontOptions, closing) : plat::UString();

  plat::UString html;
  if (value.IsFormula()) {
    // With formula text shown, the formula's text is encoded instead of its result.
    if (GetShowFormulaText()) {
      html = HtmlEncodeEx(value.GetAsFormula().Text, xhtml, 0);
      return ForEncoding(includeFormat ? opening + html + closing : html, encoding);
    }
    // Otherwise the formula's result is rendered as if it were the cell's value.
    value = TCellValue::FromSingleFormulaValue(value.FormulaResult);
  }
  if (value.IsString()) {
    TRichStringHtmlOptions options;
    options.Xhtml = xhtml;
    options.UseCss = css;
    // With the format included, the runs are written relative to the default font, since the
    // opening tags already moved to the cell font, and the closing tags go in through options.
    // Without it, they are written relative to the cell font with no outer tags.
    if (includeFormat) {
      options.ClosingText = closing;
      return ForEncoding(opening + RichStringToHtml(value.GetAsRichString(), this, defaultFont, options), encoding);
    }
    return ForEncoding(RichStringToHtml(value.GetAsRichString(), this, format.Font, options), encoding);
  }
  TUIColor color = TUIColor::Empty();
  // Numbers, booleans and other values are rendered by the number format. A colour it picks wraps
  // the text in colour tags.
  const plat::UString shown =
      value.IsEmpty() ? plat::UString() : TDzvNumberFormat::FormatValue(value, format.Format, color, this).GetValue();
  if (!shown.empty()) {
    html = HtmlEncodeEx(shown, xhtml, 0);
    if (!color.IsEmpty()) html = HtmlColorOpenTag(color, css) + html + HtmlColorCloseTag(css);
  }
  // Every return passes through ForEncoding, so tags and text are treated alike.
  return ForEncoding(includeFormat ? opening + html + closing : html, encoding);
}

// ---- one cell from another workbook ----

void TDzvSpreadsheet::CopyCell(TSpreadsheet* source, int32_t sourceSheet, int32_t sourceRow, int32_t sourceCol,
                               int32_t destSheet, int32_t destRow, int32_t destCol, int32_t copyMode) {
  // A source of any other workbook class is ignored without an error.
  auto* from = dynamic_cast<TDzvSpreadsheet*>(source);
  if (from == nullptr) return;
  // The destination is checked before the source.
  TSheet& to = CheckedCellSheetOn(destSheet, destRow, destCol);
  from->CheckModel();
  from->CheckSheet(sourceSheet);
  from->CheckRow(sourceRow, false);
  from->CheckCol(sourceCol, false);
  TSheet& fromSheet = from->model_->Sheet(sourceSheet - 1);
  // Mode 2 copies nothing, but only after every check has run.
  if (copyMode == 2) return;
  // Modes other than all cells (0, 4) and formats only (5) copy formulas.
  const int32_t mode = copyMode == 0 || copyMode == 4 || copyMode == 5 ? copyMode : 1;
  TWorkbookGlobals& destGlobals = *model_->Globals;
  TWorkbookGlobals& sourceGlobals = *from->model_->Globals;
  std::function<int32_t(int32_t)> translate;
  // Within one workbook, translate stays empty and XF numbers are copied as they are. Across
  // workbooks, each source XF is rebuilt in the destination's tables and looked up, and added only
  // if no equal XF exists.
  if (&destGlobals != &sourceGlobals) {
    translate = [&](int32_t xf) {
      std::unique_ptr<TXFRecord> record =
          TXFRecord::CreateFromDzvFormat(sourceGlobals.GetCellFormat(xf), true, destGlobals.FormatTables(), false);
      int32_t index;
      if (!destGlobals.CellXFs.FindXF(*record, index)) index = destGlobals.CellXFs.Add(std::move(record));
      return index;
    };
  }
  // Pairs the 0-based destination and source sheets and their globals for the cell list's copy.
  TSheetInfo info = CreateSheetInfo(destSheet - 1, false, &to, &fromSheet, &destGlobals, &sourceGlobals,
                                    destSheet - 1, sourceSheet - 1);
  CellsOf(to).CopyCell(CellsOf(fromSheet), sourceRow - 1, sourceCol - 1, destRow - 1, destCol - 1, mode, info,
                       translate);
  SetRecalcNeeded(true);
}

// ---- the stored cells of a row ----

namespace {

// row is 1-based. The result is null when the sheet has no cells or the table gives no list for
// the row.
const TCellAndRowRecordList* RowOf(const TSheet& sheet, int32_t row) {
  return sheet.Cells ? sheet.Cells->GetRowList(row - 1) : nullptr;
}

// Gives the number of stored cells in the row, not its last column; 0 without a list.
int32_t CountInRow(const TSheet& sheet, int32_t row) {
  const TCellAndRowRecordList* list = RowOf(sheet, row);
  return list ? list->Count() : 0;
}

// index is the 1-based position among the row's stored cells, and the answer is a 1-based column,
// or 0 when out of range. For example, a row storing columns 2 and 5 gives 5 for index 2.
int32_t ColOfIndex(const TSheet& sheet, int32_t row, int32_t index) {
  const TCellAndRowRecordList* list = RowOf(sheet, row);
  if (list == nullptr || index < 1 || index > list->Count()) return 0;
  return list->GetItem(index - 1).GetCol() + 1;
}

// Turns a 1-based column into one more than the position Find reports for it in the row, and 0
// when the row has no list.
int32_t IndexOfCol(const TSheet& sheet, int32_t row, int32_t col) {
  const TCellAndRowRecordList* list = RowOf(sheet, row);
  if (list == nullptr) return 0;
  int32_t index = 0;
  list->Find(col - 1, index);
  return index + 1;
}

}  // namespace

int32_t TDzvSpreadsheet::GetColCountInRow(int32_t row) {
  CheckActiveSheet();
  return GetColCountInRowOnSheet(activeSheet_, row);
}

// Checks the sheet and row only; a sheet without cells answers 0.
int32_t TDzvSpreadsheet::GetColCountInRowOnSheet(int32_t sheet, int32_t row) {
  CheckSheet(sheet);
  CheckRow(row, false);
  return CountInRow(model_->Sheet(sheet - 1), row);
}

int32_t TDzvSpreadsheet::GetColFromIndex(int32_t row, int32_t index) {
  CheckActiveSheet();
  return GetColFromIndexOnSheet(activeSheet_, row, index);
}

int32_t TDzvSpreadsheet::GetColFromIndexOnSheet(int32_t sheet, int32_t row, int32_t index) {
  CheckSheet(sheet);
  CheckRow(row, false);
  return ColOfIndex(model_->Sheet(sheet - 1), row, index);
}

int32_t TDzvSpreadsheet::GetColIndexInRow(int32_t row, int32_t col) {
  CheckActiveSheet();
  return GetColIndexInRowOnSheet(activeSheet_, row, col);
}

// The column is checked here too, unlike in the index-to-column lookup.
int32_t TDzvSpreadsheet::GetColIndexInRowOnSheet(int32_t sheet, int32_t row, int32_t col) {
  CheckSheet(sheet);
  CheckRow(row, false);
  CheckCol(col, false);
  return IndexOfCol(model_->Sheet(sheet - 1), row, col);
}

// What the formula evaluator asks (no checks).
int32_t TDzvSpreadsheet::GetColFromIndex(int32_t sheet, int32_t row, int32_t cellIndex) {
  // An out-of-range sheet answers 0 rather than raising. Row and index are not checked; the
  // helpers answer 0 for what they cannot find.
  if (sheet < 1 || sheet > model_->SheetCount()) return 0;
  return ColOfIndex(model_->Sheet(sheet - 1), row, cellIndex);
}

int32_t TDzvSpreadsheet::GetColIndexInRow(int32_t sheet, int32_t row, int32_t col) {
  if (sheet < 1 || sheet > model_->SheetCount()) return 0;
  return IndexOfCol(model_->Sheet(sheet - 1), row, col);
}

// ---- conditional formats ----

void TDzvSpreadsheet::ConditionallyModifiedFormat(const TDzvFormat& cellFormat, int32_t row, TDzvFormat& format,
                                                  std::shared_ptr<TDrawingConditionalFormat>& drawing,
                                                  bool tableStyles, int32_t col) {
  // Always works on the active sheet, with 1-based row and col. format leaves as Null when neither
  // a table style nor a conditional format applies, and drawing is reset first so no earlier
  // result remains.
  CheckRow(row, false);
  CheckCol(col, false);
  drawing.reset();
  format = TDzvFormat::Null();
  TSheet& sheet = ActiveSheetObject();
  // The table style goes under the conditional formats.
  std::optional<TDzvFormat> tableFormat;
  // Applies only when the caller asks and the sheet has tables. The cell's table style lands in
  // format even when no conditional format matches.
  if (tableStyles && !XlsxSheetTables(sheet).empty())
    tableFormat = XlsxTableCellFormat(sheet, *sheet.Globals, cellFormat, row - 1, col - 1);
  if (tableFormat) format = *tableFormat;
  // With no conditional formats, the table style alone (or Null) is the answer.
  if (sheet.CondFmts->Empty()) return;
  TSheetCondFmtGlobals globals(sheet.CondFmts->Dxfs, sheet.Globals->Formats);
  std::optional<TDzvFormat> result;
  TCondFmtContext context;
  context.Sheet = activeSheet_;
  context.Colors = this;
  // The list starts from the table-styled format when there is one, else from the cell's own.
  // Column and row go in 0-based, column first.
  sheet.CondFmts->List.GetCellFormat(this, globals, result, drawing, col - 1, row - 1,
                                     tableFormat ? *tableFormat : cellFormat, context);
  // A matching rule replaces format entirely; none leaves the table style.
  if (result) format = *result;
}

namespace {

// The parameter number CheckParameterRange is given for conditional-format indexes.
constexpr int32_t kParamConditionalFormatIndex = 16;

}  // namespace

// Every range must be non-null and have all four edges within the 1-based row and column limits.
// An empty Ranges list passes.
void TDzvSpreadsheet::CheckConditionalFormatRanges(const TConditionalFormat& definition) const {
  CheckActiveSheet();
  for (const TXlsCellRange& range : definition.Ranges) {
    if (range.IsNull()) DzvRaiseCoreError(28, {TVarRec(plat::UString(u"nil"))});
    CheckRow(range.Top, false);
    CheckCol(range.Left, false);
    CheckRow(range.Bottom, false);
    CheckCol(range.Right, false);
  }
}

// The block is built from the definition before the sheet is touched, so a definition that raises
// while converting leaves the sheet as it was. The result is what List.Add returns.
int32_t TDzvSpreadsheet::AddConditionalFormat(const TConditionalFormat& definition) {
  CheckConditionalFormatRanges(definition);
  TSheet& sheet = ActiveSheetObject();
  TSheetCondFmtGlobals globals(sheet.CondFmts->Dxfs, sheet.Globals->Formats);
  std::unique_ptr<TConditionalFormatDXF> block = TConditionalFormatDXF::CreateFromDefinition(this, globals, definition);
  // The records as read no longer tell the blocks once one is added.
  if (!sheet.CondFmts->Empty()) sheet.ConditionalFormats.Clear();
  return sheet.CondFmts->List.Add(std::move(block));
}

void TDzvSpreadsheet::SetConditionalFormat(int32_t index, const TConditionalFormat& definition) {
  CheckActiveSheet();
  // index is 1-based and must name an existing block.
  CheckParameterRange(index, 1, GetConditionalFormatCount(), kParamConditionalFormatIndex);
  CheckConditionalFormatRanges(definition);
  TSheet& sheet = ActiveSheetObject();
  TSheetCondFmtGlobals globals(sheet.CondFmts->Dxfs, sheet.Globals->Formats);
  std::unique_ptr<TConditionalFormatDXF> block = TConditionalFormatDXF::CreateFromDefinition(this, globals, definition);
  // The new block replaces the one at index-1 inside EditConditionalFormats.
  sheet.EditConditionalFormats([&](TConditionalFormatDXFList& list) { list.SetItem(index - 1, std::move(block)); });
}

TConditionalFormat TDzvSpreadsheet::GetConditionalFormat(int32_t index) {
  CheckActiveSheet();
  CheckParameterRange(index, 1, GetConditionalFormatCount(), kParamConditionalFormatIndex);
  TSheet& sheet = ActiveSheetObject();
  TSheetCondFmtGlobals globals(sheet.CondFmts->Dxfs, sheet.Globals->Formats);
  TConditionalFormat definition;
  // The definition is rebuilt from the stored block, read against the sheet's cells and formats.
  sheet.CondFmts->List.GetItem(index - 1).GetDefinition(sheet.Cells.get(), globals, definition);
  return definition;
}

void TDzvSpreadsheet::DeleteConditionalFormat(int32_t index) {
  CheckActiveSheet();
  TSheet& sheet = ActiveSheetObject();
  // Removes the block at index-1 and drops the records as read, as adding one does.
  sheet.CondFmts->List.Delete(index - 1);
  sheet.ConditionalFormats.Clear();
}

void TDzvSpreadsheet::ClearConditionalFormats() {
  CheckActiveSheet();
  TSheet& sheet = ActiveSheetObject();
  // Clears the blocks and the records as read together.
  sheet.CondFmts->Clear();
  sheet.ConditionalFormats.Clear();
}

// ---- what text import, export and autofit use ----

void TDzvSpreadsheet::SetCellFromString(int32_t row, int32_t col, int32_t xf, const plat::UString& text) {
  // Stores the text as a plain string, with no conversion to number or date.
  SetCellString(row, col, text, xf);
}

// Converts the text like typed text on the active sheet, keeping the cell's own XF and using no
// date formats. The option is ignored.
void TDzvSpreadsheet::SetCellFromText(int32_t row, int32_t col, int32_t /*option*/, const plat::UString& text) {
  CheckActiveSheet();
  SetCellFromString(activeSheet_, row, col, TRichString::Create(text), -1, {});
}

void TDzvSpreadsheet::ConvertText(const plat::UString& text, int32_t /*option*/, TCellValue& value) {
  int32_t xf = -1;
  // Only the value is wanted; any format ConvertString picks is dropped with xf.
  value = ConvertString(TRichString::Create(text), xf, {});
}

void TDzvSpreadsheet::GetCellValue(int32_t row, int32_t col, TCellValue& value) {
  int32_t xf = -1;
  value = GetCellValue(row, col, xf);
}

plat::UString TDzvSpreadsheet::GetCellText(int32_t row, int32_t col) {
  CheckActiveSheet();
  TUIColor color;
  return GetStringFromCell(activeSheet_, row, col, -1, color).GetValue();
}

// Always succeeds. The format comes from the cell's visible XF, without conditional formats.
bool TDzvSpreadsheet::GetCellVisibleFormat(int32_t row, int32_t col, TDzvFormat& format) {
  format = GetFormat(GetCellVisibleXF(row, col));
  return true;
}

void TDzvSpreadsheet::GetRichStringFromCell(int32_t row, int32_t col, TRichString& text) {
  CheckActiveSheet();
  TUIColor color;
  text = GetStringFromCell(activeSheet_, row, col, -1, color);
}

int32_t TDzvSpreadsheet::GetCellVisibleXF(int32_t row, int32_t col) {
  return VisibleXFOf(CheckedCellSheet(row, col), row - 1, col - 1);
}

}  // namespace dzv
