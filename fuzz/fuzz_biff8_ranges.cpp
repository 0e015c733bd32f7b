// A sheet's MERGECELLS, HLINK and HLINKTOOLTIP records over a stream of
// BIFF8 records (4-byte headers, CONTINUE records joined to the record
// before): merged areas into a list and looked up, links parsed with their
// tips, then both written back with their sizes checked.

#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecords.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/MergedCells.h"
#include "engine/core/DataStream.h"
#include "platform/rtl/Exception.h"

namespace {

using namespace dzv;

plat::TBytes Joined(const TxBaseRecord& record) {
  plat::TBytes body = record.Data;
  for (const TxBaseRecord* c = record.Continue.get(); c != nullptr; c = c->Continue.get())
    body.insert(body.end(), c->Data.begin(), c->Data.end());
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::unique_ptr<TxBaseRecord>> records = fuzz::SplitRecords(data, size);
  TMergedCellList merged;
  THLinkList links;
  THLinkRecord* last = nullptr;
  for (auto& r : records) {
    try {
      if (r->Id == TMergedCellList::RecordId) {
        merged.LoadFromRecord(*r, nullptr);
      } else if (r->Id == THLinkRecord::kId) {
        last = nullptr;
        auto link = THLinkRecord::CreateHLinkRecord(r->Id, Joined(*r));
        last = link.get();
        (void)link->GetHyperLink();
        links.AddRecord(std::move(link));
      } else if (r->Id == TScreenTipRecord::kId && last != nullptr) {
        last->ScreenTip = TScreenTipRecord::Create(r->Id, Joined(*r));
      }
    } catch (const plat::Exception&) {
    }
  }
  for (int32_t row = 0; row < 64; row += 7)
    for (int32_t col = 0; col < 16; col += 3) {
      (void)merged.CellMergedBounds(row, col);
      (void)links.LinkAt(row, col);
    }
  try {
    TCountingDataStream out;
    merged.SaveToStream(out, nullptr);
    if (out.Size != merged.TotalSize(nullptr)) __builtin_trap();
  } catch (const plat::Exception&) {
  }
  try {
    TCountingDataStream out;
    links.SaveToStream(out, nullptr, nullptr);
    if (out.Size != links.TotalSize(nullptr)) __builtin_trap();
  } catch (const plat::Exception&) {
  }
  return 0;
}
