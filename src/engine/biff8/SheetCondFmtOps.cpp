// A sheet's conditional formats: the CONDFMT, CF, CONDFMT12, CF12 and CFEX
// records of an .xls file read into blocks, the blocks following range
// operations and sheet copies, and the blocks written as records again.

#include <algorithm>
#include <memory>

#include "engine/biff8/CondFmtRecords.h"
#include "engine/biff8/CondFmtWriter.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellAddress.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsTraces.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

// ct, cp, cce1 and cce2.
constexpr size_t kCFFixedSize = 6;

}  // namespace

TCondFmtRecordContext SheetCondFmtRecordContext(TWorkbookGlobals& globals) {
  TCondFmtRecordContext context;
  context.Names = &globals.Names;
  context.References = &globals.References;
  context.Cache = &globals.FunctionCache;
  context.Colors = globals.FormatTables().ColorWorkbook();
  context.Formats = &globals.Formats;
  return context;
}

bool LoadSheetCondFmts(const TMiscRecordList& records, const TCondFmtRecordContext& context,
                       TConditionalFormatDXFList& list, TDXFRecordList& dxfs) {
  // Records with a CONTINUE, or not kept as plain records, stay as they are.
  for (int32_t i = 0; i < records.Count(); ++i) {
    const auto* record = dynamic_cast<const TxBaseRecord*>(records[i]);
    if (record == nullptr || record->Continue) return false;
  }
  std::unique_ptr<TXlsConditionalFormatLoader> loader;
  for (int32_t i = 0; i < records.Count(); ++i) {
    const auto& record = static_cast<const TxBaseRecord&>(*records[i]);
    switch (record.GetId()) {
      case TCondFmtRecord::kCondFmtId:
      case TCondFmtRecord::kCondFmt12Id:
        if (!loader) loader = std::make_unique<TXlsConditionalFormatLoader>(list, context);
        loader->AddCondFmt(*TCondFmtRecord::Create(record.Id, record.Data));
        break;
      case TCFExRecord::kId:
        if (!loader) loader = std::make_unique<TXlsConditionalFormatLoader>(list, context);
        loader->AddCFEx(std::make_unique<TCFExRecord>(record.Data));
        break;
      case TCFRecord::kId:
        // A CF without its fixed part (LibreOffice writes an empty one for
        // a rule it cannot export) holds no rule.
        if (loader && record.Data.size() >= kCFFixedSize) loader->AddCF(TCFRecord(record.Data));
        break;
      case TCF12Record::kId:
        if (loader) loader->AddCF12(TCF12Record(record.Data));
        break;
      default:
        return false;  // nothing this code knows how to write back
    }
  }
  if (!loader) return false;
  loader->Finish(dxfs);
  return true;
}

void TSheet::EditConditionalFormats(const std::function<void(TConditionalFormatDXFList&)>& edit) {
  if (CondFmts->Empty()) return;
  edit(CondFmts->List);
  ConditionalFormats.Clear();
}

void TSheet::ReadConditionalFormatRecords() {
  if (ConditionalFormats.Count() == 0 || Globals == nullptr) return;
  CondFmts->Clear();
  if (!LoadSheetCondFmts(ConditionalFormats, SheetCondFmtRecordContext(*Globals), CondFmts->List, CondFmts->Dxfs))
    CondFmts->Clear();
}

void TSheet::CopyConditionalFormatsFrom(const TSheet& source, const TSheetInfo& sheetInfo) {
  if (source.CondFmts->Empty()) return;
  // The rules keep their indexes: the formats they name come along whole.
  TSheetInfo ownFormats = sheetInfo;
  ownFormats.DestDxf = nullptr;
  const int32_t offset = CondFmts->Dxfs.Count();
  for (int32_t i = 0; i < source.CondFmts->Dxfs.Count(); ++i) {
    std::unique_ptr<TBaseRecord> copy = source.CondFmts->Dxfs.GetItem(i)->Clone(nullptr);
    CondFmts->Dxfs.Add(std::unique_ptr<TDXFRecord>(static_cast<TDXFRecord*>(copy.release())));
  }
  const int32_t first = CondFmts->List.GetCount();
  CondFmts->List.CopyObjectsFrom(source.CondFmts->List, ownFormats);
  if (offset > 0)
    for (int32_t b = first; b < CondFmts->List.GetCount(); ++b)
      for (auto& rule : CondFmts->List.GetItem(b).Rules)
        if (rule->DxfIndex >= 0) rule->DxfIndex += offset;
  ConditionalFormats.Clear();
}

namespace {

plat::UString CondFmtRangesText(const TConditionalFormatDXF& block) {
  plat::UString text;
  for (const TXlsCellRange& r : block.Ranges.ToCellRangeArray(false)) {
    if (!text.empty()) text += u' ';
    text += ColToLetters(r.Left + 1) + plat::IntToStr(r.Top + 1);
    if (r.Bottom != r.Top || r.Right != r.Left) text += u":" + ColToLetters(r.Right + 1) + plat::IntToStr(r.Bottom + 1);
  }
  return text;
}

}  // namespace

int64_t TSheet::SaveConditionalFormats(IDataStream* writer, TSaveData* saveData, const TXlsCellRange& range) const {
  // Records as read stand for the blocks until these change.
  if (ConditionalFormats.Count() > 0) {
    if (writer != nullptr) ConditionalFormats.SaveToStream(*writer, saveData, 0);
    return ConditionalFormats.TotalSize();
  }
  if (CondFmts->Empty() || Globals == nullptr) return 0;
  // What the main form of an .xlsx sheet holds, the records hold: the rest
  // (references to other sheets, icon sets and custom icons of the x14
  // form, text rules with a formula operand) is left out.
  const auto fits = [](const TConditionalFormatRuleDXF& rule) { return rule.WriteInPart(false); };
  if (writer != nullptr && DudoZovTrace::HasListener()) {
    const int32_t sheet = saveData != nullptr ? saveData->CurrentSheet : -1;
    const plat::UString name = sheet >= 0 && sheet < Globals->BoundSheets.Count() ? Globals->GetSheetName(sheet)
                                                                                    : plat::UString();
    for (int32_t b = 0; b < CondFmts->List.GetCount(); ++b) {
      const TConditionalFormatDXF& block = CondFmts->List.GetItem(b);
      if (std::all_of(block.Rules.begin(), block.Rules.end(), [&](const auto& rule) { return fits(*rule); }))
        continue;
      DudoZovTrace::Write(std::make_unique<TXlsConditionalFormatLeftOutError>(
          u"A conditional format rule the .xls format cannot hold was left out", name, CondFmtRangesText(block)));
    }
  }
  return SaveCondFmts(CondFmts->List, CondFmts->Dxfs, writer, SheetCondFmtRecordContext(*Globals), range, fits);
}

}  // namespace dzv
