/*
 * Supplies the fallback chart definition, which keeps a chart's records as read, and the hook
 * through which another layer installs its own definition factory. TKeptChartDef::LoadFromStream
 * collects records after the CHART record until the BEGIN/END nesting returns to zero. Clone
 * copies that list. ArrangeCopySheet is the only range operation that acts, and it rewrites
 * linked-data formulas whose sheet references change. That rewrite calls EncodeChartFormula twice:
 * once to confirm that the stored bytes round-trip, and once to produce the new bytes.
 */
#include "engine/biff8/PassThroughParts.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/ChartFormulaBytes.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenManipulator.h"

namespace dzv {

namespace {
constexpr int32_t kBeginId = 0x1033;
constexpr int32_t kEndId = 0x1034;
constexpr int32_t kLinkedFormulaId = 0x1051;


// A linked-data record: id, type, flags, number format, then the formula's
// size and expression; anything after the expression is kept.
void ArrangeLinkedFormula(TxBaseRecord& record, const TSheetInfo& sheetInfo) {
  // Bytes 0..5 are fixed fields, bytes 6..7 hold the expression size (cce), and the expression
  // starts at byte 8. A record with CONTINUE data, an empty expression, or a cce that runs past
  // the body is left unchanged.
  constexpr int32_t kExpression = 8;
  if (record.Continue || record.DataSize() < kExpression) return;
  const int32_t cce = record.GetUInt16(kExpression - 2);
  if (cce == 0 || kExpression + cce > record.DataSize()) return;
  // One function cache, shared by every call.
  static TFunctionCache cache;
  std::unique_ptr<TParsedTokenList> tokens;
  // Any parse failure other than running out of memory leaves the record unchanged.
  try {
    bool usesAggregate = false, usesSubtotal = false;
    tokens = TTokenManipulator::CreateTokensFromBiff8(nullptr, -1, -1, cache, false, record.Data, kExpression, cce,
                                                      usesAggregate, usesSubtotal);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return;
  }
  // The rewrite goes ahead only when re-encoding the parsed tokens reproduces the stored
  // expression byte for byte, so bytes the encoder would not reproduce are never replaced.
  const std::optional<plat::TBytes> before = EncodeChartFormula(nullptr, *tokens);
  const auto expression = std::span<const uint8_t>(record.Data).subspan(kExpression, cce);
  if (!before || !std::ranges::equal(*before, expression)) return;
  TTokenManipulator::ArrangeSheetReferences(*tokens, sheetInfo);
  const std::optional<plat::TBytes> after = EncodeChartFormula(nullptr, *tokens);
  // Nothing is written when the references did not change the bytes, or when the new expression is
  // too long for the 16-bit cce.
  if (!after || *after == *before || after->size() > 0xFFFF) return;
  // The new body is the 8-byte head, the new expression, then the old tail, with cce patched low
  // byte first. For example, cce 11 growing to 15 moves a tail that started at byte 19 to byte 23.
  plat::TBytes data(record.Data.begin(), record.Data.begin() + kExpression);
  data.insert(data.end(), after->begin(), after->end());
  data.insert(data.end(), record.Data.begin() + kExpression + cce, record.Data.end());
  data[kExpression - 2] = static_cast<uint8_t>(after->size());
  data[kExpression - 1] = static_cast<uint8_t>(after->size() >> 8);
  record.Data = std::move(data);
}
}  // namespace

// Returns nullopt when the encoder throws anything but bad_alloc, or when the byte count differs
// from the cce it reports.
std::optional<plat::TBytes> EncodeChartFormula(IFormulaNameList* names, const TParsedTokenList& tokens) {
  plat::TBytes bytes;
  int32_t cce = 0;
  try {
    EncodeTokensToBiff8(names, tokens, FormulaKindChart, bytes, cce);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (cce != static_cast<int32_t>(bytes.size())) return std::nullopt;
  return bytes;
}

namespace {
// Null until SetFactory is called; Create then falls back to TKeptChartDef.
TCoreChartDef::TFactory chartDefFactory = nullptr;
}  // namespace

std::unique_ptr<TCoreChartDef> TCoreChartDef::Create(TWorkbookGlobals* globals) {
  if (chartDefFactory) return chartDefFactory(globals);
  return std::make_unique<TKeptChartDef>();
}

void TCoreChartDef::SetFactory(TFactory factory) { chartDefFactory = factory; }

void TKeptChartDef::LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TxBaseRecord> chart) {
  Kept.Add(std::move(chart));
  int32_t depth = 0;
  bool opened = false;
  // The first record after CHART must be BEGIN, and the loop stops once depth is back to 0. The
  // closing END is kept. For example, BEGIN x BEGIN y END END gives depths 1, 1, 2, 2, 1, 0. An
  // EOF or BOF before that point is message 4.
  while (!opened || depth > 0) {
    const int32_t id = loader.RecordId();
    if (id == TEOFRecord::kId || id == TBOFRecord::kId || (!opened && id != kBeginId))
      DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    std::unique_ptr<TxBaseRecord> r = loader.ReadRawRecord();
    if (id == kBeginId) {
      opened = true;
      if (++depth > kMaxNesting) DzvRaiseXlsError(XlsMsg::ErrChartInvalid);
    } else if (id == kEndId) {
      --depth;
    }
    // Chart-range ids are wrapped as TKeptChartRecord, keeping their CONTINUE chain.
    if (id >= 0x1001)
      Kept.Add(std::make_unique<TKeptChartRecord>(r->Id, std::move(r->Data), r->Continue));
    else
      Kept.Add(std::move(r));
  }
}

// destGlobals is not used; the copy is made through the record list's CopyFrom with the copy
// context.
std::unique_ptr<TCoreChartDef> TKeptChartDef::Clone(TSheetInfo* sheetInfo, TWorkbookGlobals* /*destGlobals*/) const {
  auto copy = std::make_unique<TKeptChartDef>();
  copy->Kept.Records.CopyFrom(&Kept.Records, sheetInfo);
  return copy;
}

void TKeptChartDef::ArrangeCopySheet(const TSheetInfo& sheetInfo) {
  for (int32_t i = 0; i < Kept.Records.Count(); ++i) {
    // Only linked-data records held as TxBaseRecord are rewritten; all others stay as read.
    auto* record = dynamic_cast<TxBaseRecord*>(Kept.Records.GetItem(i));
    if (record != nullptr && record->Id == kLinkedFormulaId) ArrangeLinkedFormula(*record, sheetInfo);
  }
}

}  // namespace dzv
