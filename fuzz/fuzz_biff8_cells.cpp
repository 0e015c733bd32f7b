// The cell storage readers over a stream of BIFF8 records (4-byte headers,
// CONTINUE records joined to the record before): SST into the shared string
// table, LABELSST through it, the cell records with their values, MULRK and
// MULBLANK split into a row of slots, ROW and DIMENSIONS; the row is then
// written back, and the table measured and written (the two must agree).

#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecords.h"
#include "engine/biff8/CellSlot.h"
#include "engine/biff8/RowColLists.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/DataStream.h"
#include "engine/core/SaveData.h"
#include "platform/rtl/Exception.h"

namespace {

using namespace dzv;

void ReadCell(TBaseRowColRecordList& row, TSST& sst, TxBaseRecord& r) {
  const int32_t col = r.GetUInt16(2) & 0xFF;
  TBaseRowColRecord* record = nullptr;
  switch (r.Id) {
    case TRKRecord::kId: record = TRKRecord::FromBody(r.Data).release(); break;
    case TNumberRecord::kId: record = TNumberRecord::FromBody(r.Data).release(); break;
    case TBoolErrRecord::kId: record = TBoolErrRecord::FromBody(r.Data).release(); break;
    case TBlankRecord::kId: record = TBlankRecord::Shared(); break;
    case TSSTEntry::kId: record = sst.GetEntry(r.GetUInt32(6)); break;
    case TLabelRecord::kId:
    case TRStringRecord::kId: {
      auto raw = std::make_unique<TxBaseRecord>(r.Id, r.Data, r.Continue);
      std::unique_ptr<TTextCellRecord> text;
      if (r.Id == TLabelRecord::kId)
        text = std::make_unique<TLabelRecord>(std::move(raw));
      else
        text = std::make_unique<TRStringRecord>(std::move(raw));
      TCellValue value;
      text->GetValue(nullptr, value);
      record = sst.AddRichString(value.RichString, nullptr);
      break;
    }
    case TMulRKRecord::kId:
    case TMulBlankRecord::kId: {
      TMultipleValueRecord mul(r.Id, r.Data, r.Continue, nullptr, r.Id == TMulRKRecord::kId ? 6 : 2);
      for (int n = 0; !mul.Eof() && n < 256; ++n) row.AddSorted(mul.ExtractOneRecord());
      return;
    }
    default: return;
  }
  row.AddSorted(TCell::Create(col, r.GetUInt16(4), record));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::unique_ptr<TxBaseRecord>> records = fuzz::SplitRecords(data, size);
  TSST sst;
  TBaseRowColRecordList row;
  TSaveData save;
  TCountingDataStream out;
  for (auto& r : records) {
    try {
      if (r->Id == TSSTRecord::kId) {
        sst.LoadFromSSTRecord(*r);
      } else if (r->Id == TRowRecord::kId) {
        const auto rowRecord = TRowRecord::Create(r->Data, nullptr);
        rowRecord->SaveRangeToStream(out, &save, 256, 0, 0, 255, 0);
      } else if (r->Id == TDimensionsRecord::kId) {
        TDimensionsRecord dims(r->Id, r->Data);
        TDimensionsRecord::Write(out, dims.FirstRow(), dims.LastRowPlus1(), dims.FirstCol(), dims.LastColPlus1());
      } else {
        ReadCell(row, sst, *r);
      }
    } catch (const plat::Exception&) {
    }
  }
  for (const TCell& c : row.Items()) {
    try {
      TCellValue value;
      c.GetValue(nullptr, value);
      c.SaveToStream(out, &save, 1, 0);
    } catch (const plat::Exception&) {
    }
  }
  try {
    sst.Pack();
    const int64_t expected = sst.TotalSize(false);
    TCountingDataStream table;
    sst.SaveToStream(table, &save);
    if (table.Size != expected) __builtin_trap();
  } catch (const plat::Exception&) {
  }
  row.DeleteAll();
  return 0;
}
