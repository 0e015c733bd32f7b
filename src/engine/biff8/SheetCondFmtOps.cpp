// A sheet's conditional formats in range operations: the CONDFMT, CF,
// CONDFMT12, CF12 and CFEX records the sheet keeps are read into blocks,
// the blocks follow the operation (ranges and rule formulas), and the
// blocks are written back as records.

#include <memory>

#include "engine/biff8/CondFmtRecords.h"
#include "engine/biff8/CondFmtWriter.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/MemoryDataStream.h"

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

void StoreSheetCondFmts(TMiscRecordList& records, const TConditionalFormatDXFList& list, const TDXFRecordList& dxfs,
                        const TCondFmtRecordContext& context) {
  TMemoryDataStream stream;
  SaveCondFmts(list, dxfs, &stream, context, TXlsCellRange::Null());
  records.Clear();
  const plat::TBytes& bytes = stream.Bytes;
  for (size_t pos = 0; pos + 4 <= bytes.size();) {
    const uint16_t id = BytesGetUInt16(bytes, static_cast<int32_t>(pos));
    const uint16_t size = BytesGetUInt16(bytes, static_cast<int32_t>(pos + 2));
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(pos + 4);
    records.Add(std::make_unique<TxBaseRecord>(id, plat::TBytes(first, first + size)));
    pos += 4 + size;
  }
}

void TSheet::EditConditionalFormats(const std::function<void(TConditionalFormatDXFList&)>& edit) {
  if (ConditionalFormats.Count() == 0 || Globals == nullptr) return;
  const TCondFmtRecordContext context = SheetCondFmtRecordContext(*Globals);
  TConditionalFormatDXFList list;
  TDXFRecordList dxfs;
  if (!LoadSheetCondFmts(ConditionalFormats, context, list, dxfs)) return;
  edit(list);
  StoreSheetCondFmts(ConditionalFormats, list, dxfs, context);
}

}  // namespace dzv
