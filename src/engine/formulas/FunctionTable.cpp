/*
 * Builds the process-wide function table once from the constant rows and answers lookups from it.
 * Build files each built-in row by name, places each macro command in the slot of its index, and
 * then indexes the named rows by id, so a name and its id reach the same row object. Every lookup
 * goes through Table(), which raises core error 0 when no table is built. After start-up only the
 * map of unknown ids changes, under its own mutex.
 */
#include "engine/formulas/FunctionTable.h"

#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/core/MicroDictionary.h"
#include "engine/formulas/FunctionTableRows.h"

namespace dzv {
namespace {

// Any letter other than R or A, V included, gives the value class.
int32_t ClassOf(char c) {
  switch (c) {
    case 'R': return FunctionClassRef;
    case 'A': return FunctionClassArray;
    default: return FunctionClassValue;
  }
}

// Owns the command rows; frees them from the last slot to the first.
class TMacroFuncContainer {
 public:
  explicit TMacroFuncContainer(std::vector<std::unique_ptr<TCellFunctionData>> rows) : rows_(std::move(rows)) {}
  ~TMacroFuncContainer() {
    for (size_t i = rows_.size(); i-- > 0;) rows_[i].reset();
  }
  const TCellFunctionData* At(int32_t index) const {
    // Negative or too-large indexes give null, and so does an empty slot.
    return index >= 0 && static_cast<size_t>(index) < rows_.size() ? rows_[static_cast<size_t>(index)].get() : nullptr;
  }

 private:
  std::vector<std::unique_ptr<TCellFunctionData>> rows_;
};

struct TFunctionTable {
  TFVDictionary<plat::UString, TCellFunctionData> ByName;
  std::vector<const TCellFunctionData*> ById;
  std::unique_ptr<TMacroFuncContainer> Macros;
  std::mutex UnknownLock;
  TFVDictionary<int32_t, TCellFunctionData> Unknown;
};

// Null before InitializeFunctionTable and again after FinalizeFunctionTable.
std::unique_ptr<TFunctionTable> table;

TFunctionTable& Table() {
  if (!table) DzvRaiseCoreError(0);
  return *table;
}

std::unique_ptr<TFunctionTable> Build() {
  auto t = std::make_unique<TFunctionTable>();
  for (const TFunctionRow& r : BuiltInFunctionRows()) {
    // Ids 480-484 and 512-607 are future functions; 512-605 also take the xlsx prefix, so 606 and
    // 607 are future without it.
    const bool future = (r.Id >= 480 && r.Id <= 484) || (r.Id >= 512 && r.Id <= 607);
    const bool xlsxPrefix = r.Id >= 512 && r.Id <= 605;
    t->ByName.Add(r.Name, std::make_unique<TCellFunctionData>(r.Id, r.Name, r.MinArgCount, r.MaxArgCount,
                                                              (r.Flags & kVolatileRow) == 0, ClassOf(r.ReturnClass),
                                                              r.ArgClasses, (r.Flags & kKeepsArrayRow) != 0, future,
                                                              xlsxPrefix));
  }
  // Slots start empty. An Index outside 0..808 throws std::out_of_range from at(), and a repeated
  // Index raises the duplicate-key error.
  std::vector<std::unique_ptr<TCellFunctionData>> macros(TXlsFunction::kMacroCommandCount);
  for (const TMacroCommandRow& r : MacroCommandRows()) {
    auto& slot = macros.at(static_cast<size_t>(r.Index));
    if (slot) RaiseDuplicatedKey();
    // Every command takes 0 to 255 value arguments, returns a value and is not volatile.
    slot = std::make_unique<TCellFunctionData>(TXlsFunction::kMacroFlag + r.Index, r.Name, 0, 255, true,
                                               FunctionClassValue, u"V");
  }
  t->Macros = std::make_unique<TMacroFuncContainer>(std::move(macros));
  // One slot per worksheet id, null for unlisted ids. The slots point at rows that ByName owns.
  t->ById.assign(TXlsFunction::kFunctionIdCount, nullptr);
  for (const auto& entry : t->ByName) {
    const TCellFunctionData* row = entry.Value;
    auto& slot = t->ById.at(static_cast<size_t>(row->Id));
    if (slot) RaiseDuplicatedKey();
    slot = row;
  }
  return t;
}

}  // namespace

void formulas::InitializeFunctionTable() {
  // A second call keeps the table that already exists.
  if (!table) table = Build();
}

void formulas::FinalizeFunctionTable() { table.reset(); }

const TCellFunctionData* TXlsFunction::FindFunctionByName(plat::UStringView name) {
  TCellFunctionData* row = nullptr;
  return Table().ByName.TryGetValue(plat::UString(name), row) ? row : nullptr;
}

const TCellFunctionData* TXlsFunction::TryGetFunctionById(int32_t id) {
  const TFunctionTable& t = Table();
  // Bit 0x8000 routes to the commands, so id 0x8005 reads slot 5. A negative id also has that bit
  // set, and At then returns null.
  if ((id & kMacroFlag) != 0) return t.Macros->At(id & ~kMacroFlag);
  return id >= 0 && id < kFunctionIdCount ? t.ById[static_cast<size_t>(id)] : nullptr;
}

const TCellFunctionData& TXlsFunction::GetFunctionById(int32_t id) {
  const TCellFunctionData* row = TryGetFunctionById(id);
  // The error arguments are the label, the id asked for, and the bounds 0 and 623.
  if (!row) DzvRaiseCoreError(5, {TVarRec(u"Function id"), TVarRec(id), TVarRec(0), TVarRec(kFunctionIdCount - 1)});
  return *row;
}

const TCellFunctionData& TXlsFunction::GetOrAddUnknownFunction(int32_t id) {
  TFunctionTable& t = Table();
  // The lock covers both the lookup and the insert, so two threads asking for the same id get one
  // row.
  std::lock_guard<std::mutex> guard(t.UnknownLock);
  TCellFunctionData* row = nullptr;
  if (t.Unknown.TryGetValue(id, row)) return *row;
  auto made = std::make_unique<TCellFunctionData>(id, u"Unknown" + plat::IntToStr(id), 0, 255, true,
                                                   FunctionClassValue, u"V");
  row = made.get();
  // Rows stay in Unknown until the table is finalized, so the reference returned stays valid until
  // then.
  t.Unknown.Add(id, std::move(made));
  return *row;
}

}  // namespace dzv
