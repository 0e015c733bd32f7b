/*
 * Implements the core chart records and the factory that builds them. A SERIES record finds its
 * parent through a SERPARENT child and keeps non-owning links to its auxiliary series. An AI
 * record checks its body when read and parses its formula only on first need. It keeps that
 * formula only if encoding the tokens gives back exactly the stored bytes. Each range operation
 * then adjusts the tokens and splices the re-encoded expression back into the body. A copied FBI
 * record carries its font into another workbook's FONT list. The factory maps ids from 0x0800 to
 * 0x17FF to creator functions held in a static table filled by Register.
 */
#include "engine/charts/ChartCoreRecords.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <span>

#include "engine/biff8/ChartFormulaBytes.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/FontRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokenManipulator.h"

namespace dzv {

namespace {

// The cache is a function-local static, created on first use and shared by every AI record that
// parses a formula.
TFunctionCache& AIFunctionCache() {
  static TFunctionCache cache;
  return cache;
}

}  // namespace

// ---- SERIES ----

int32_t TChartSeriesRecord::GetParentSeries() const {
  // No children means no SERPARENT, so the answer is 0.
  if (!Children) return 0;
  // The first SERPARENT child decides; if its body is shorter than two bytes, the result is 0
  // rather than a read past the end.
  for (int32_t i = 0; i < Children->Count(); ++i) {
    const auto* child = dynamic_cast<const TxBaseRecord*>(Children->GetItem(i));
    if (child != nullptr && child->Id == kChartSerParentId)
      return child->DataSize() >= 2 ? child->GetUInt16(0) : 0;
  }
  return 0;
}

void TChartSeriesRecord::RemoveAuxiliarySeries(const TChartSeriesRecord* series) {
  // Erase-remove drops every entry equal to the pointer, or none if it is absent; the series
  // itself is not freed.
  auxiliary_.erase(std::remove(auxiliary_.begin(), auxiliary_.end(), series), auxiliary_.end());
}

// ---- AI ----

TChartAIRecord::TChartAIRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord)
    : TxChartBaseRecord(id, std::move(data), continueRecord) {
  // A link read from a file holds its fields and the whole expression.
  if (DataSize() < kExpressionPos) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // When a CONTINUE record follows, the expression is not checked against this body. Otherwise,
  // for example, a body of 10 bytes announcing cce 4 needs 8 + 4 = 12 bytes and raises the error.
  if (!Continue && kExpressionPos + GetUInt16(kFormulaSizePos) > DataSize()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
}

TChartAIRecord::TChartAIRecord(int32_t id, plat::TBytes data) : TxChartBaseRecord(id, std::move(data)) {}

TChartAIRecord::~TChartAIRecord() = default;

plat::TBytes TChartAIRecord::GetExpression() const {
  if (DataSize() < kExpressionPos) return {};
  const int32_t cce = GetUInt16(kFormulaSizePos);
  // An announced size that overruns the body yields empty bytes instead of a partial copy.
  if (kExpressionPos + cce > DataSize()) return {};
  return CopyData(kExpressionPos, cce);
}

TXlsxChartFormulaRecord* TChartAIRecord::Formula() const {
  // formulaRead_ makes the parse happen once, even when it fails; later calls return the stored
  // result, which is null after a failure.
  if (formulaRead_) return formula_.get();
  formulaRead_ = true;
  // A formula split over CONTINUE records is kept as read.
  if (Continue || DataSize() < kExpressionPos) return nullptr;
  const int32_t cce = GetUInt16(kFormulaSizePos);
  // A size of 0 means no expression, so there is no formula to keep.
  if (cce == 0 || kExpressionPos + cce > DataSize()) return nullptr;
  std::unique_ptr<TParsedTokenList> tokens;
  // Out-of-memory is passed on, while any other parse error only means the formula is not kept and
  // its bytes stay untouched.
  try {
    bool usesAggregate = false, usesSubtotal = false;
    tokens = TTokenManipulator::CreateTokensFromBiff8(Names, -1, -1, AIFunctionCache(), false, Data, kExpressionPos,
                                                      cce, usesAggregate, usesSubtotal);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!tokens) return nullptr;
  const std::optional<plat::TBytes> written = EncodeChartFormula(Names, *tokens);
  const auto expression = std::span<const uint8_t>(Data).subspan(kExpressionPos, static_cast<size_t>(cce));
  // The round-trip check keeps only formulas whose re-encoding matches the stored bytes exactly,
  // so range operations never rewrite an expression the engine cannot reproduce.
  if (!written || !std::ranges::equal(*written, expression)) return nullptr;
  formula_ = std::make_unique<TXlsxChartFormulaRecord>(std::move(tokens));
  return formula_.get();
}

void TChartAIRecord::StoreFormula() {
  if (!formula_ || !formula_->Tokens) return;
  const std::optional<plat::TBytes> written = EncodeChartFormula(Names, *formula_->Tokens);
  const int32_t cce = GetUInt16(kFormulaSizePos);
  // The size field is 16 bits, so a longer expression cannot be stored.
  if (!written || written->size() > 0xFFFF) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  const auto expression = std::span<const uint8_t>(Data).subspan(kExpressionPos, static_cast<size_t>(cce));
  // Unchanged bytes leave Data alone. The subspan is in range because formula_ exists only after
  // Formula checked kExpressionPos + cce against the body.
  if (std::ranges::equal(*written, expression)) return;
  // The new body is the fields before the expression, then the new expression, then whatever
  // followed the old one. For example, 8 + 5 + 3 bytes with a new 7-byte expression become 8 + 7 +
  // 3 = 18 bytes, with the size field set to 7.
  plat::TBytes data(Data.begin(), Data.begin() + kExpressionPos);
  data.insert(data.end(), written->begin(), written->end());
  data.insert(data.end(), Data.begin() + kExpressionPos + cce, Data.end());
  BytesSetUInt16(data, kFormulaSizePos, static_cast<uint16_t>(written->size()));
  Data = std::move(data);
}

void TChartAIRecord::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                        const TSheetInfo& sheetInfo) {
  // Formula parses on first need; when no formula is kept, the operation leaves the record
  // unchanged.
  if (TXlsxChartFormulaRecord* f = Formula()) {
    f->ArrangeInsertRange(range, rowCount, colCount, sheetInfo);
    StoreFormula();
  }
}

void TChartAIRecord::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol,
                                      const TSheetInfo& sheetInfo) {
  if (TXlsxChartFormulaRecord* f = Formula()) {
    f->ArrangeMoveRange(range, newRow, newCol, sheetInfo);
    StoreFormula();
  }
}

void TChartAIRecord::ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo) {
  if (TXlsxChartFormulaRecord* f = Formula()) {
    f->ArrangeCopyRange(rowOffset, colOffset, sheetInfo);
    StoreFormula();
  }
}

void TChartAIRecord::ArrangeCopySheet(const TSheetInfo& sheetInfo) {
  if (TXlsxChartFormulaRecord* f = Formula()) {
    f->ArrangeCopySheet(sheetInfo);
    StoreFormula();
  }
}

void TChartAIRecord::ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
  if (TXlsxChartFormulaRecord* f = Formula()) {
    f->ArrangeRenameTable(oldName, newName);
    StoreFormula();
  }
}

void TChartAIRecord::ClearBoundsToExternalSheets() {
  // formula_ is used directly, so this does not trigger a parse, and the bytes are not rewritten
  // here.
  if (formula_) formula_->ClearBoundsToExternalSheets();
}

bool TChartAIRecord::HasExternRefs() const {
  // Without a kept formula, the answer is false.
  const TXlsxChartFormulaRecord* f = Formula();
  return f != nullptr && f->HasExternRefs();
}

void TChartAIRecord::MarkReferencedNames(TCoreDeletedRanges& deleted) {
  TXlsxChartFormulaRecord* f = Formula();
  if (f == nullptr || !f->HasTokens()) return;
  TTokenManipulator::MarkReferencedNames(*f->Tokens, deleted);
  // Bytes are rewritten only when the caller asked for updates through deleted.Update.
  if (deleted.Update) StoreFormula();
}

// ---- FBI ----

std::unique_ptr<TBaseRecord> TChartFBIRecord::ShallowClone() const {
  // The copy shares the same Globals pointer, which is not owned.
  auto copy = std::make_unique<TChartFBIRecord>(Id, Data);
  copy->Globals = Globals;
  return copy;
}

std::unique_ptr<TChartBaseRecord> TChartFBIRecord::CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const {
  if (Globals == nullptr) DzvRaiseXlsError(XlsMsg::InternalError);
  std::unique_ptr<TChartBaseRecord> copy = TxChartBaseRecord::CloneWithCache(cache, sheetInfo);
  auto* fbi = static_cast<TChartFBIRecord*>(copy.get());
  // A destination workbook in sheetInfo takes over; otherwise the copy stays with the source
  // workbook.
  TWorkbookGlobals* dest = sheetInfo && sheetInfo->DestGlobals ? sheetInfo->DestGlobals : Globals;
  fbi->Globals = dest;
  // Within the same workbook, or with a body too short to hold the index, the copy keeps the
  // stored index.
  if (dest == Globals || DataSize() < kFontIndexPos + 2) return copy;
  int32_t position = TFontRecordList::IndexToPosition(GetFontIndex());
  // An index that maps outside the source FONT list falls back to the first font.
  if (position < 0 || position >= Globals->Fonts.Count()) position = 0;
  if (Globals->Fonts.Count() == 0) return copy;
  std::unique_ptr<TFontRecord> font = CloneRecordAs(*Globals->Fonts.GetItem(position), sheetInfo);
  // The cloned font is marked unshared before it is added, and its position in the destination
  // list becomes the copy's font index.
  font->Shared = false;
  const int32_t index = dest->Fonts.AddRecord(std::move(font));
  fbi->SetUInt16(kFontIndexPos, static_cast<uint16_t>(index));
  return copy;
}

// ---- the factory ----

namespace {

constexpr int32_t kFactoryFirstId = 0x0800;
// The table covers ids 0x0800 up to, but not including, 0x0800 + 0x1000 = 0x1800.
constexpr int32_t kFactoryIdCount = 0x1000;

std::array<TChartRecordFactory::TCreate, kFactoryIdCount>& FactoryTable() {
  // Value-initialized, so every slot is null until Register fills it.
  static std::array<TChartRecordFactory::TCreate, kFactoryIdCount> table{};
  return table;
}

template <typename T>
std::unique_ptr<TChartBaseRecord> MakeRecord(int32_t id, plat::TBytes data,
                                             std::unique_ptr<TContinueRecord>& continueRecord) {
  // One instantiation per record class gives each class a plain function pointer that fits the
  // table.
  return std::make_unique<T>(id, std::move(data), continueRecord);
}

}  // namespace

void TChartRecordFactory::Register(int32_t id, TCreate create) {
  // Ids outside the table are an internal error; passing a null create clears the slot.
  if (id < kFactoryFirstId || id >= kFactoryFirstId + kFactoryIdCount) DzvRaiseXlsError(XlsMsg::InternalError);
  FactoryTable()[static_cast<size_t>(id - kFactoryFirstId)] = create;
}

std::unique_ptr<TxBaseRecord> TChartRecordFactory::Create(std::unique_ptr<TxBaseRecord> record) {
  const int32_t id = record->Id;
  TCreate create = nullptr;
  if (id >= kFactoryFirstId && id < kFactoryFirstId + kFactoryIdCount)
    create = FactoryTable()[static_cast<size_t>(id - kFactoryFirstId)];
  // A chart id of 0x1000 or above with no creator, including ids past the table, becomes a generic
  // chart record. A lower unregistered id is returned as it came.
  if (create == nullptr && id >= 0x1000) create = &MakeRecord<TxChartBaseRecord>;
  if (create == nullptr) return record;
  // The bytes and the CONTINUE record are moved out of the original record, which is then dropped.
  return create(id, std::move(record->Data), record->Continue);
}

void TChartRecordFactory::RegisterCoreRecords() {
  Register(kChartChartId, &MakeRecord<TChartChartRecord>);
  Register(kChartSeriesId, &MakeRecord<TChartSeriesRecord>);
  Register(kChartAIId, &MakeRecord<TChartAIRecord>);
  Register(kChartFBIId, &MakeRecord<TChartFBIRecord>);
}

// After a reset, only the generic fallback for ids of 0x1000 and above remains.
void TChartRecordFactory::Reset() { FactoryTable().fill(nullptr); }

}  // namespace dzv
