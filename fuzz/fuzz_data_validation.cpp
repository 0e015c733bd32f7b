// A sheet's data validation records: DVAL and DV read as the sheet reader
// does, then the list written again, its rules described as texts and the
// first cell of each checked against an empty workbook.
// Input: records as in a BIFF8 stream (id and size, 16 bits each, then the
// body); other ids are passed over.

#include "FuzzFormulaBook.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/HLinks.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFont.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/WorkbookApi.h"
#include "platform/rtl/Exception.h"

namespace {

class TEmptyApi final : public dzv::IWorkbookApi {
 public:
  dzv::TDzvFont GetFont(int32_t) override { return dzv::TDzvFont(); }
  int32_t AddFont(const dzv::TDzvFont&) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FormulaBook book;
  dzv::TDataValidationContext context;
  context.Names = &book.Model;
  context.References = &book.Model;
  context.Cache = &book.Book.Cache;
  context.Globals = &book.Model;
  context.Workbook = &book.Book;
  dzv::TDataValidationList list;
  size_t pos = 0;
  while (pos + 4 <= size) {
    const uint16_t id = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
    const size_t length = std::min<size_t>(static_cast<size_t>(data[pos + 2] | data[pos + 3] << 8), size - pos - 4);
    plat::TBytes body(data + pos + 4, data + pos + 4 + length);
    pos += 4 + length;
    try {
      dzv::TxBaseRecord record(id, std::move(body));
      if (id == dzv::TDataValidationList::DValId) {
        list.LoadDVal(record);
      } else if (id == dzv::TDataValidation::RecordId) {
        auto v = std::make_unique<dzv::TDataValidation>();
        v->LoadFromRecord(record, context, nullptr);
        list.Add(std::move(v));
      }
    } catch (const plat::Exception&) {
    }
  }
  TEmptyApi api;
  for (int32_t i = 0; i < list.Count(); ++i) {
    try {
      (void)list.Items(i).GetInfo(context, true);
      if (list.Items(i).Ranges().Count() > 0) {
        const auto& r = list.Items(i).Ranges().Items(0);
        (void)list.InvalidRuleAtCell(api, context, 1, r.FirstRow + 1, r.FirstCol + 1);
      }
    } catch (const plat::Exception&) {
    }
  }
  try {
    dzv::MemOle2 out;
    list.SaveToStream(out, context, nullptr);
  } catch (const plat::Exception&) {
  }
  return 0;
}
