// The formula records of a sheet over a stream of BIFF8 records (4-byte
// headers, CONTINUE records joined to the record before): FORMULA with its
// cached result, SHRFMLA expanded into the formulas that point at it, ARRAY,
// TABLE and STRING attached to the formula before them, RK cells and ROW
// records, all into a cell table. The formulas are then shown as text,
// calculated, and the table is measured and written (the two must agree).

#include <memory>
#include <vector>

#include "FuzzFormulaBook.h"
#include "FuzzInput.h"
#include "FuzzRecords.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/DataStream.h"
#include "engine/core/SaveData.h"
#include "engine/formulas/CalcState.h"
#include "platform/rtl/Exception.h"

namespace {

using namespace dzv;

class TFuzzGlobals final : public ICellTableGlobals {
 public:
  explicit TFuzzGlobals(fuzz::FormulaBook& book) : book_(book) {}
  TSST SST;
  IWorkbookApi* GetWorkbookApi() override { return nullptr; }
  TSST& GetSST() override { return SST; }
  bool GetDates1904() override { return false; }
  IFormulaWorkbook* GetFormulaWorkbook() override { return &book_.Book; }
  IFormulaGlobals* GetFormulaGlobals() override { return &book_.Model; }

 private:
  fuzz::FormulaBook& book_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::FormulaBook book;
  TFuzzGlobals globals(book);
  TCellList cells(&globals, false, nullptr, nullptr);
  TFormulaReadState state(&book.Model, book.Book.GetFunctionCache());
  std::vector<std::unique_ptr<TxBaseRecord>> records = fuzz::SplitRecords(data, size);
  for (auto& r : records) {
    try {
      switch (r->Id) {
        case TFormulaRecord::kId: {
          auto f = state.ReadFormula(r->Data);
          const int32_t row = f->Row, col = f->Col, xf = r->GetUInt16(4) & 0xFFF;
          cells.AddCell(TCell::Create(col & 0xFF, xf, f.release()), row);
          break;
        }
        case 0x04BC: state.ReadSharedFormula(r->Data); break;
        case TArrayRecord::kId: state.ReadArray(r->Data, r->Id); break;
        case TTableRecord::kId: state.ReadTable(r->Data, r->Id); break;
        case TStringRecord::kId: {
          TStringRecord s(r->Id, r->Data, r->Continue);
          state.ReadString(s);
          break;
        }
        case TRKRecord::kId:
          cells.AddCell(TCell::Create(r->GetUInt16(2) & 0xFF, r->GetUInt16(4) & 0xFFF,
                                      TRKRecord::FromBody(r->Data).release()),
                        r->GetUInt16(0), true);
          break;
        case TRowRecord::kId: cells.SetRowRecord(r->GetUInt16(0), TRowRecord::Create(r->Data, nullptr)); break;
        default: break;
      }
    } catch (const plat::Exception&) {
    }
  }
  TCalcState calc;
  TFormulaCalcSettings settings;
  cells.FormulaCache().ResetCalcFlags();
  for (TFormulaRecord* f = cells.FormulaCache().First(); f; f = f->Next) {
    try {
      TCellValue value;
      f->GetValueEx(&cells, 0, false, value);
      f->Recalc(&cells, &book.Book, 1, EmptyCalcFlags(), calc, settings);
    } catch (const plat::Exception&) {
    }
  }
  try {
    TSaveData save;
    const int64_t expected = cells.TotalSize();
    TCountingDataStream out;
    cells.SaveToStream(out, &save, TXlsCellRange::Null());
    if (out.Size != expected) __builtin_trap();
  } catch (const plat::Exception&) {
  }
  return 0;
}
