// The series link record (AI) as the chart API uses it: its definition set
// from text, its text given back, and its formula evaluated into the cell
// values and number formats a series or a label shows.

#include <algorithm>

#include "engine/biff8/ChartFormulaBytes.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/charts/ChartCoreRecords.h"
#include "engine/charts/ChartRecords.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/CalcFlags.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/formulas/TokensToText.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

namespace chart_ai_links {

// The fixed part of the AI data ends where the expression begins; CreateNew and SetDefinition keep
// at least this many bytes. Data[1] holds one of the three link kinds below.
constexpr int32_t kHeaderSize = TChartAIRecord::kExpressionPos;
constexpr uint8_t kNoLink = 0, kLiteral = 1, kFormula = 2;

// One function cache, built on first use, that every AI record shares when reading BIFF8 tokens.
TFunctionCache& LinkFunctionCache() {
  static TFunctionCache cache;
  return cache;
}

// Parsing and evaluation need the formula side of the workbook; a workbook without it raises an
// internal error instead of giving null.
IFormulaWorkbook* FormulaWorkbookOf(IWorkbookApi* workbook) {
  auto* formulas = dynamic_cast<IFormulaWorkbook*>(workbook);
  if (formulas == nullptr) DzvRaiseXlsError(XlsMsg::InternalError);
  return formulas;
}

// The number format of every cell of the range a to b, in sheet, row,
// column order; at most limit strings.
void RangeFormats(IWorkbookApi& workbook, const TAddress& a, const TAddress& b, std::vector<plat::UString>& out) {
  // Each sheet of the range is made active in turn to read formats, and the sheet active at entry
  // is set back at the end.
  const int32_t active = workbook.GetActiveSheet();
  for (int32_t sheet = std::min(a.Sheet, b.Sheet); sheet <= std::max(a.Sheet, b.Sheet); ++sheet) {
    workbook.SetActiveSheet(sheet);
    for (int32_t row = std::min(a.Row, b.Row); row <= std::max(a.Row, b.Row); ++row)
      for (int32_t col = std::min(a.Col, b.Col); col <= std::max(a.Col, b.Col); ++col) {
        // Stops adding once out holds kMaxAggregateElements strings, counting those earlier calls
        // already added.
        if (static_cast<int64_t>(out.size()) >= kMaxAggregateElements) break;
        TDzvFormat format = TDzvFormat::InitEmpty();
        workbook.GetCellVisibleFormat(row, col, format);
        out.push_back(format.Format);
      }
  }
  workbook.SetActiveSheet(active);
}

// The formats of the cells a reference result names: the last range first.
std::vector<plat::UString> ResultFormats(IWorkbookApi& workbook, const TFormulaValue& result) {
  std::vector<plat::UString> formats;
  // A list of single addresses gives one format per address, in list order.
  if (result.IsCellAddress()) {
    for (const TAddress& a : result.GetAsCellAddress()) RangeFormats(workbook, a, a, formats);
  } else if (result.IsCellRange()) {
    const std::vector<TAddress> list = result.GetAsCellRange();
    // A range result holds corner pairs. Walking the pairs from the last gives the last range's
    // formats first: four addresses make two ranges, read as pair 1 then pair 0.
    for (size_t i = list.size() / 2; i-- > 0;) RangeFormats(workbook, list[2 * i], list[2 * i + 1], formats);
  }
  return formats;
}

plat::UString ElementText(const TCellValue& value, const std::vector<plat::UString>& formats, size_t index,
                          IWorkbookApi* workbook) {
  // Strings pass through unformatted. Other values use the format at index, or an empty format
  // when formats is shorter.
  if (value.IsString()) return value.GetAsString();
  const plat::UString format = index < formats.size() ? formats[index] : plat::UString();
  return TDzvNumberFormat::FormatValueToString(value, format, dynamic_cast<INumberFormatWorkbook*>(workbook));
}

}  // namespace chart_ai_links

using namespace chart_ai_links;

// A parsed formula the record holds wins. Otherwise tokens come from the BIFF8 bytes, and a record
// too short for its header, with a zero cce, or whose cce runs past the data gives null rather
// than raising.
std::unique_ptr<TParsedTokenList> TChartAIRecord::ReadTokens() const {
  if (const TXlsxChartFormulaRecord* f = Formula(); f != nullptr && f->Tokens) return f->Tokens->Clone(false, nullptr);
  if (DataSize() < kExpressionPos) return nullptr;
  const int32_t cce = GetUInt16(kFormulaSizePos);
  if (cce == 0 || kExpressionPos + cce > DataSize()) return nullptr;
  bool usesAggregate = false, usesSubtotal = false;
  return TTokenManipulator::CreateTokensFromBiff8(Names, -1, -1, LinkFunctionCache(), false, Data, kExpressionPos,
                                                  cce, usesAggregate, usesSubtotal);
}

std::unique_ptr<TChartAIRecord> TChartAIRecord::CreateNew(IWorkbookApi* workbook, int32_t kind,
                                                          const plat::UString& text, bool linkFormat,
                                                          int32_t formatIndex, TChartCache* cache) {
  // A zeroed header with the kind in byte 0; SetDefinition then writes the link type, flags,
  // format index and any formula or literal.
  plat::TBytes data(kHeaderSize, 0);
  data[0] = static_cast<uint8_t>(kind);
  auto record = std::make_unique<TChartAIRecord>(kChartAIId, std::move(data));
  // Names are set before SetDefinition because encoding a formula uses them.
  if (cache != nullptr) record->Names = cache->Names;
  record->SetDefinition(workbook, text, linkFormat, formatIndex, cache);
  return record;
}

void TChartAIRecord::SetDefinition(IWorkbookApi* workbook, const plat::UString& text, bool linkFormat,
                                   int32_t formatIndex, TChartCache* cache) {
  if (DataSize() < kHeaderSize) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // A leading '=' marks a formula; any other text is a literal, and empty text means no link.
  if (text.starts_with(u"=")) {
    SetFormulaText(workbook, text);
  } else {
    // No formula stays behind a literal or an empty link.
    Data.resize(kHeaderSize);
    SetUInt16(kFormulaSizePos, 0);
    formula_.reset();
    formulaRead_ = false;
  }
  // Every series-text child is deleted, walking from the end so the indices still to visit stay
  // valid. Only a literal adds one back below, so at most one remains.
  if (Children) {
    for (int32_t i = Children->Count() - 1; i >= 0; --i) {
      const auto* child = dynamic_cast<const TxBaseRecord*>(Children->GetItem(i));
      if (child != nullptr && child->Id == kChartSeriesTextId) Children->Delete(i);
    }
  }
  if (text.empty()) {
    Data[1] = kNoLink;
  } else if (text.starts_with(u"=")) {
    Data[1] = kFormula;
  } else {
    // The literal follows the link in the file: a child list without BEGIN
    // and END.
    std::unique_ptr<TChartSeriesTextRecord> literal = TChartSeriesTextRecord::Create(text);
    if (!Children) {
      // A first literal needs a cache to build the child list; without one it raises.
      if (cache == nullptr) DzvRaiseXlsError(XlsMsg::InternalError);
      Children = TChartRecordList::CreateWithCache(*cache);
    }
    Children->Add(std::move(literal));
    Data[1] = kLiteral;
  }
  // Bytes 4-5 take the format index. Bit 0 of the flags at bytes 2-3 is cleared when linkFormat is
  // true and set otherwise, and the other bits are kept: flags 0x0000 with linkFormat false become
  // 0x0001.
  SetUInt16(4, static_cast<uint16_t>(formatIndex));
  SetUInt16(2, static_cast<uint16_t>(linkFormat ? GetUInt16(2) & ~0x1 : GetUInt16(2) | 0x1));
}

void TChartAIRecord::SetFormulaText(IWorkbookApi* workbook, const plat::UString& text) {
  IFormulaWorkbook* formulas = FormulaWorkbookOf(workbook);
  const int32_t sheet = workbook->GetActiveSheet();
  // The text is parsed against the active sheet and bound to its name, and unsupported tokens
  // raise instead of being dropped.
  TFormulaConvertTextToInternal parser(formulas, text, sheet, 1, true);
  parser.RaiseOnUnsupported = true;
  parser.SheetBound = true;
  parser.BoundSheet = workbook->GetActiveSheetName();
  parser.Parse();
  std::unique_ptr<TParsedTokenList> tokens = parser.TakeParsedTokens();
  if (!tokens) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  const std::optional<plat::TBytes> written = EncodeChartFormula(Names, *tokens);
  // A failed encoding raises. So does a body longer than 0xFFFF minus the header, which keeps the
  // record size within 16 bits and cce within its field.
  if (!written || written->size() > 0xFFFF - kHeaderSize) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  if (DataSize() < kHeaderSize) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // Old expression bytes are cut before the new ones are appended. The parsed tokens are kept, so
  // ReadTokens clones them instead of rereading the bytes.
  Data.resize(kHeaderSize);
  Data.insert(Data.end(), written->begin(), written->end());
  SetUInt16(kFormulaSizePos, static_cast<uint16_t>(written->size()));
  formula_ = std::make_unique<TXlsxChartFormulaRecord>(std::move(tokens));
  formulaRead_ = true;
}

plat::UString TChartAIRecord::GetDefinitionText(IFormulaCellList* cells) const {
  // A literal gives the text of the last series-text child, or empty text when there is none.
  if (GetReferenceType() == kLiteral) {
    const auto* literal = dynamic_cast<const TChartSeriesTextRecord*>(LastChartChild(*this, kChartSeriesTextId));
    return literal ? literal->GetText() : plat::UString();
  }
  if (GetReferenceType() != kFormula) return {};
  const std::unique_ptr<TParsedTokenList> tokens = ReadTokens();
  return tokens ? GetFormulaText(*tokens, 0, 0, 0, cells) : plat::UString();
}

std::vector<TCellValue> TChartAIRecord::GetValues(IWorkbookApi* workbook, bool plotHidden, int32_t sheet,
                                                  std::vector<plat::UString>* formats) const {
  // downRows starts true and the evaluation may set it; this caller sees neither the orientation
  // nor the empty flag.
  bool downRows = true, emptyResult = false;
  return GetValuesEx(workbook, plotHidden, sheet, downRows, true, emptyResult, formats);
}

std::vector<TCellValue> TChartAIRecord::GetValuesEx(IWorkbookApi* workbook, bool plotHidden, int32_t sheet,
                                                    bool& downRows, bool setsOrientation, bool& emptyResult,
                                                    std::vector<plat::UString>* formats) const {
  emptyResult = false;
  if (GetReferenceType() == kLiteral) {
    const auto* literal = dynamic_cast<const TChartSeriesTextRecord*>(LastChartChild(*this, kChartSeriesTextId));
    if (literal == nullptr) return {};
    return {TCellValue::FromString(literal->GetText())};
  }
  if (GetReferenceType() != kFormula) return {};
  // setsOrientation is inverted into keepOrientation: a caller that sets it lets EvaluateLink
  // write downRows.
  return EvaluateLink(workbook, sheet, plotHidden, downRows, !setsOrientation, emptyResult, formats);
}

std::vector<TCellValue> TChartAIRecord::EvaluateLink(IWorkbookApi* workbook, int32_t sheet, bool plotHidden,
                                                     bool& downRows, bool keepOrientation, bool& emptyResult,
                                                     std::vector<plat::UString>* formats) const {
  const std::unique_ptr<TParsedTokenList> tokens = ReadTokens();
  return EvaluateLink(tokens.get(), workbook, sheet, plotHidden, downRows, keepOrientation, emptyResult, formats);
}

std::vector<TCellValue> TChartAIRecord::EvaluateLink(TParsedTokenList* tokens, IWorkbookApi* workbook, int32_t sheet,
                                                     bool plotHidden, bool& downRows, bool keepOrientation,
                                                     bool& emptyResult, std::vector<plat::UString>* formats) {
  emptyResult = false;
  if (!tokens || workbook == nullptr) return {};
  TWorkbookInfo info(FormulaWorkbookOf(workbook), sheet, 0, 0, 0, 0, 0, 0, false);
  TCalcState state;
  // plotHidden picks an aggregate over all cells or over visible ones only, so hidden cells drop
  // out unless they are plotted.
  const TFormulaValue result = tokens->EvaluateWithAggregate(
      info, EmptyCalcFlags(), state, plotHidden ? &ArrayAggregateAll() : &ArrayAggregateVisible());
  const bool isArray = result.IsArray();
  // A single value counts as one row and one column.
  const int32_t rows = isArray ? result.ArrayLength(0) : 1;
  const int32_t cols = isArray ? result.ArrayLength(1) : 1;

  std::vector<plat::UString> cellFormats;
  const bool wantFormats = formats != nullptr;
  // The formula is evaluated again as a reference to read cell formats. This happens when the
  // caller wants formats, and also for any result with several rows and several columns, because
  // joined levels need each cell's format.
  if (wantFormats || (rows > 1 && cols > 1)) {
    TWorkbookInfo refInfo(FormulaWorkbookOf(workbook), sheet, 0, 0, 0, 0, 0, 0, false);
    TCalcState refState;
    cellFormats = ResultFormats(*workbook, tokens->EvaluateRef(refInfo, EmptyCalcFlags(), refState));
  }
  if (!isArray) {
    if (wantFormats) *formats = cellFormats;
    return {TCellValue::FromFormulaValue(result)};
  }
  // An empty array sets emptyResult, which tells it apart from a link with no formula, since both
  // return no values.
  if (rows == 0 || cols == 0) {
    emptyResult = true;
    if (wantFormats) formats->clear();
    return {};
  }
  // A single row runs across. An array of several rows runs across only when it has at least two
  // columns and downRows is false. Example: 3x1 runs down, 1x4 across, and 3x2 with downRows true
  // runs down with 2 levels.
  bool across = rows <= 1;
  if (rows > 1) across = cols >= 2 && !downRows;
  // When keepOrientation is false, the chosen orientation is written back to the caller.
  if (!keepOrientation) downRows = !across;
  const int32_t count = across ? cols : rows;
  const int32_t levels = across ? rows : cols;
  // The row-major index of element i at a level: across, the level picks the row; down, it picks
  // the column. Across in a 2x3 array, i=1 at level 1 gives 4.
  auto cellIndex = [&](int32_t i, int32_t level) {
    return across ? static_cast<size_t>(level) * cols + i : static_cast<size_t>(i) * cols + level;
  };
  auto element = [&](int32_t i, int32_t level) {
    return TCellValue::FromSingleFormulaValue(across ? result.GetElement(level, i) : result.GetElement(i, level));
  };
  std::vector<TCellValue> values;
  values.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TCellValue value = element(i, 0);
    if (levels > 1) {
      // A joined level takes the format of its own cell.
      plat::UString text = ElementText(value, cellFormats, cellIndex(i, 0), workbook);
      for (int32_t level = 1; level < levels; ++level)
        text = ElementText(element(i, level), cellFormats, cellIndex(i, level), workbook) + u"\n\n" + text;
      value = TCellValue::FromString(text);
    }
    values.push_back(std::move(value));
  }
  if (wantFormats) {
    // With joined levels the list is cut to count entries, so formats holds no more entries than
    // values.
    if (levels > 1 && static_cast<int32_t>(cellFormats.size()) > count) cellFormats.resize(static_cast<size_t>(count));
    *formats = std::move(cellFormats);
  }
  return values;
}

bool TChartAIRecord::EvaluateLinkArray(TParsedTokenList* tokens, IWorkbookApi* workbook, int32_t sheet,
                                       bool plotHidden, int32_t& rows, int32_t& cols, std::vector<TCellValue>& values,
                                       std::vector<plat::UString>* formats) {
  // Outputs are reset first, so an early false leaves zero sizes and empty lists.
  rows = cols = 0;
  values.clear();
  if (formats != nullptr) formats->clear();
  if (!tokens || workbook == nullptr) return false;
  TWorkbookInfo info(FormulaWorkbookOf(workbook), sheet, 0, 0, 0, 0, 0, 0, false);
  TCalcState state;
  const TFormulaValue result = tokens->EvaluateWithAggregate(
      info, EmptyCalcFlags(), state, plotHidden ? &ArrayAggregateAll() : &ArrayAggregateVisible());
  if (formats != nullptr) {
    TWorkbookInfo refInfo(FormulaWorkbookOf(workbook), sheet, 0, 0, 0, 0, 0, 0, false);
    TCalcState refState;
    *formats = ResultFormats(*workbook, tokens->EvaluateRef(refInfo, EmptyCalcFlags(), refState));
  }
  if (!result.IsArray()) {
    // A single value is returned as a 1x1 array.
    rows = cols = 1;
    values.push_back(TCellValue::FromFormulaValue(result));
    return true;
  }
  rows = result.ArrayLength(0);
  cols = result.ArrayLength(1);
  // An empty array still gives true, with rows and cols zeroed and no values.
  if (rows <= 0 || cols <= 0) {
    rows = cols = 0;
    return true;
  }
  values.reserve(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  // Values are stored row by row, so element (r, c) sits at r*cols + c.
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) values.push_back(TCellValue::FromSingleFormulaValue(result.GetElement(r, c)));
  return true;
}

plat::UString TChartAIRecord::JoinedNameText(const std::vector<TCellValue>& values,
                                            const std::vector<plat::UString>& formats, IWorkbookApi* workbook) {
  plat::UString text;
  // Values are joined by single spaces, each formatted with the format at its own index.
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += u" ";
    text += ElementText(values[i], formats, i, workbook);
  }
  return text;
}

std::unique_ptr<TChartBaseRecord> TChartAIRecord::CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const {
  std::unique_ptr<TChartBaseRecord> copy = TxChartBaseRecord::CloneWithCache(cache, sheetInfo);
  TWorkbookGlobals* source = sheetInfo ? sheetInfo->SourceGlobals : nullptr;
  TWorkbookGlobals* dest = sheetInfo ? sheetInfo->DestGlobals : nullptr;
  // When a chart is copied between different globals, the format index at bytes 4-5 is remapped
  // into the destination's list. With the same globals or no sheet info, the copy keeps the index.
  if (source && dest && source != dest && DataSize() >= kHeaderSize)
    copy->SetUInt16(4, static_cast<uint16_t>(TChartIFmtRecord::RemapFormat(GetNumberFormatIndex(), source, dest)));
  return copy;
}

}  // namespace dzv
