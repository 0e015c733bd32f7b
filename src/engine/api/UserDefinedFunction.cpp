/*
 * Turns the arguments a formula passes to an outside function into numbers, dates, texts, ranges
 * or arrays, reporting a formula error code through an out parameter and a false result, and walks
 * references and arrays into an aggregator. TCustomFormulaList keeps two maps keyed by upper-cased
 * names: one owns every container by internal name, the other points into it only for functions
 * whose name differs. The analysis-pack list and the process-wide list live in function-local
 * holders that the engine module fills when it starts and empties when it stops, and any access in
 * between raises. Lookups try the analysis pack, then the workbook's own list, then the
 * process-wide list under its mutex.
 */
#include "engine/api/UserDefinedFunction.h"

#include "engine/api/ApiModules.h"

#include <atomic>
#include <cmath>
#include <functional>

#include "engine/api/AnalysisPack.h"
#include "engine/api/Spreadsheet.h"
#include "engine/core/CellValue.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/EngineModule.h"
#include "engine/formulas/CalcFlags.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"

namespace dzv {

namespace {

// Used only by RaiseEmptyStack below.
constexpr int32_t kEmptyStack = 205;

// Every map key goes through this, so "sum" and "Sum" find the same entry.
plat::UString Key(const plat::UString& name) { return plat::UpperCase(name); }

// The pointer is not owned and stays null until SetAnalysisPack runs; it is read only when the
// engine starts.
std::atomic<const std::vector<TAnalysisEntry>*> installedAnalysisPack{nullptr};

std::unique_ptr<TCustomFormulaList>& AnalysisPackHolder() {
  static std::unique_ptr<TCustomFormulaList> holder;
  return holder;
}

std::unique_ptr<TCustomFormulaList>& ProcessFunctionsHolder() {
  static std::unique_ptr<TCustomFormulaList> holder;
  return holder;
}

// An empty holder means the engine has not started, or has stopped.
TCustomFormulaList& Started(std::unique_ptr<TCustomFormulaList>& holder) {
  if (!holder) RaiseNotAvailable("user-defined function lists before the engine starts");
  return *holder;
}

// Storing the code and returning false lets callers write return Fail(...).
bool Fail(int32_t code, int32_t& error) {
  error = code;
  return false;
}

}  // namespace

// ---- argument helpers ----

bool TUserDefinedFunction::CheckParameters(const std::vector<TFormulaValue>& parameters, int32_t expectedCount,
                                           int32_t& error) {
  // A negative expectedCount skips the count check; a wrong count gives #VALUE! before any
  // argument is looked at.
  if (expectedCount >= 0 && static_cast<size_t>(expectedCount) != parameters.size()) return Fail(ErrValue, error);
  for (const TFormulaValue& p : parameters)
    if (p.IsError()) return Fail(p.GetAsError(), error);
  return true;
}

TFormulaValue TUserDefinedFunction::GetArgumentValue(TSpreadsheet& workbook, const TFormulaValue& value) {
  if (value.IsCellAddress()) {
    const std::vector<TAddress> cells = value.GetAsCellAddress();
    // A list of several addresses gives #VALUE!.
    if (cells.size() != 1) return TFormulaValue::FromError(ErrValue);
    TCalcState state;
    const TCellValue cell = workbook.GetCellValueForCalc(cells[0].Sheet, cells[0].Row, cells[0].Col,
                                                         EmptyCalcFlags(), state, -1);
    // The cell value is converted under the workbook's date system.
    return CellValueToCalcValue(cell, workbook.GetDates1904()).ToFormulaValue();
  }
  if (value.IsCellRange() || value.IsRange3D()) {
    TAddress first, last;
    int32_t error = 0;
    // A range of one cell on one sheet resolves through its address; for example, A1:A1 gives A1's
    // value, while A1:B2 gives #VALUE!.
    if (TryGetRange(value, first, last, error) && first.Sheet == last.Sheet && first.Row == last.Row &&
        first.Col == last.Col)
      return GetArgumentValue(workbook, TFormulaValue::FromAddress(first));
    return TFormulaValue::FromError(ErrValue);
  }
  return value;
}

bool TUserDefinedFunction::TryGetDouble(TSpreadsheet& workbook, const TFormulaValue& value, double& result,
                                        int32_t& error) {
  const TFormulaValue v = GetArgumentValue(workbook, value);
  if (v.IsError()) return Fail(v.GetAsError(), error);
  if (!TryValueToNumber(v, result, workbook.GetDates1904())) return Fail(ErrValue, error);
  return true;
}

bool TUserDefinedFunction::TryGetDate(TSpreadsheet& workbook, const TFormulaValue& value, bool wholeDays,
                                      double& date, int32_t& error) {
  double serial = 0;
  if (!TryGetDouble(workbook, value, serial, error)) return false;
  // Rounding down comes before the check, so 45000.75 becomes 45000.
  if (wholeDays) serial = std::floor(serial);
  // The negated comparison also rejects NaN.
  if (!(serial >= 0) || !TrySerialToDateTime(workbook.GetDates1904(), date, serial)) return Fail(ErrValue, error);
  return true;
}

bool TUserDefinedFunction::TryGetString(TSpreadsheet& workbook, const TFormulaValue& value, plat::UString& result,
                                        int32_t& error) {
  const TFormulaValue v = GetArgumentValue(workbook, value);
  if (v.IsError()) return Fail(v.GetAsError(), error);
  result = v.IsString() ? v.GetAsString() : v.ToString();
  return true;
}

bool TUserDefinedFunction::TryGetRange(const TFormulaValue& value, TAddress& first, TAddress& last,
                                       int32_t& error) {
  if (value.IsCellAddress()) {
    const std::vector<TAddress> cells = value.GetAsCellAddress();
    if (cells.size() == 1) {
      first = last = cells[0];
      return true;
    }
  } else if (value.IsCellRange()) {
    const std::vector<TAddress> corners = value.GetAsCellRange();
    if (corners.size() == 2) {
      first = corners[0];
      last = corners[1];
      return true;
    }
  } else if (value.IsRange3D()) {
    // What the calculator hands a function for a reference argument.
    const TXls3DRange r = value.GetAsRange3D();
    // A 3-D range always succeeds, with corners from Sheet1, Top and Left to Sheet2, Bottom and
    // Right.
    first = TAddress::Create(nullptr, r.Sheet1, r.Top, r.Left);
    last = TAddress::Create(nullptr, r.Sheet2, r.Bottom, r.Right);
    return true;
  }
  return Fail(ErrValue, error);
}

bool TUserDefinedFunction::TryGetArray(const TFormulaValue& value, TFormulaValueArray2& result, int32_t& error) {
  if (value.IsArray()) {
    result = value.GetAsArray();
    return true;
  }
  // Even on failure the result holds a usable 1 x 1 array.
  result = TFormulaValue::CreateArray(1, 1).GetAsArray();
  return Fail(ErrValue, error);
}

bool TUserDefinedFunction::AggregateRange(TSpreadsheet& workbook, const TAddress& first, const TAddress& last,
                                          IUserDefinedFunctionAggregator& aggregator, int32_t& error) {
  TCalcState state;
  for (int32_t sheet = first.Sheet; sheet <= last.Sheet; ++sheet) {
    // The used rows of the sheet bound the walk.
    int32_t usedRows = last.Row;
    // When the workbook implements IFormulaWorkbook, rows stop at the sheet's row count; for
    // example, last.Row 1048576 with 20 rows walks only to 20.
    if (auto* sheets = dynamic_cast<IFormulaWorkbook*>(&workbook))
      usedRows = std::min(last.Row, sheets->GetRowCountOnSheet(sheet));
    for (int32_t row = first.Row; row <= usedRows; ++row)
      for (int32_t col = first.Col; col <= last.Col; ++col) {
        // kind and code are filled by GetCellNumberForCalc.
        int32_t kind = 0, code = 255;
        const double n = workbook.GetCellNumberForCalc(sheet, row, col, EmptyCalcFlags(), state, kind, code);
        // An error cell stops the walk with its code, numbers and date-times go to AddNumber, and
        // any other kind gives #VALUE!.
        if (kind == static_cast<int32_t>(TCellValueKind::Error)) return Fail(code, error);
        if (kind == static_cast<int32_t>(TCellValueKind::Empty)) {
          if (!aggregator.AddEmpty(error)) return false;
        } else if (kind == static_cast<int32_t>(TCellValueKind::Number) ||
                   kind == static_cast<int32_t>(TCellValueKind::DateTime)) {
          if (!aggregator.AddNumber(n, error)) return false;
        } else {
          return Fail(ErrValue, error);
        }
      }
  }
  return true;
}

bool TUserDefinedFunction::AggregateArguments(TSpreadsheet& workbook, const std::vector<TFormulaValue>& parameters,
                                              int32_t start, int32_t count,
                                              IUserDefinedFunctionAggregator& aggregator, int32_t& error) {
  const int32_t size = static_cast<int32_t>(parameters.size());
  // A start past the last argument aggregates nothing and succeeds.
  if (size < start) return true;
  // For example, 5 arguments with start 1 and count 2 visit indexes 1 and 2, and count -1 visits 1
  // to 4; a negative start begins at 0.
  const int32_t end = count < 0 ? size : std::min(size, start + count);
  for (int32_t i = std::max(start, 0); i < end; ++i) {
    const TFormulaValue& p = parameters[static_cast<size_t>(i)];
    TAddress first, last;
    int32_t ignored = 0;
    // A reference that TryGetRange rejects is not reported here; it falls through to the checks
    // below.
    if ((p.IsCellAddress() || p.IsCellRange() || p.IsRange3D()) && TryGetRange(p, first, last, ignored)) {
      if (!AggregateRange(workbook, first, last, aggregator, error)) return false;
    } else if (p.IsArray()) {
      const TFormulaValueArray2 array = p.GetAsArray();
      for (const auto& row : *array)
        for (const TSingleFormulaValue& element : row) {
          const TFormulaValue v = TFormulaValue::FromSingleValue(element);
          if (v.IsError()) return Fail(v.GetAsError(), error);
          double n = 0;
          if (!TryValueToNumber(v, n, workbook.GetDates1904())) return Fail(ErrValue, error);
          if (!aggregator.AddNumber(n, error)) return false;
        }
    } else {
      double n = 0;
      if (!TryGetDouble(workbook, p, n, error)) return false;
      if (!aggregator.AddNumber(n, error)) return false;
    }
  }
  return true;
}

// ---- the list ----

void TCustomFormulaList::Add(std::unique_ptr<TUserDefinedFunctionContainer> container) {
  // Both keys are checked before either map changes, so a duplicate leaves the list as it was.
  const TUserDefinedFunction& f = *container->Function;
  const plat::UString internalKey = Key(f.InternalName);
  const plat::UString nameKey = Key(f.Name);
  const bool named = nameKey != internalKey;
  if (byInternalName_.count(internalKey) || (named && byName_.count(nameKey)))
    RaiseNotAvailable("adding a function whose name is already registered");
  // The raw pointer is taken before the move, so byName_ can point at the container
  // byInternalName_ now owns.
  TUserDefinedFunctionContainer* held = container.get();
  byInternalName_.emplace(internalKey, std::move(container));
  if (named) byName_.emplace(nameKey, held);
}

TUserDefinedFunctionContainer* TCustomFormulaList::FindByInternalName(const plat::UString& internalName) const {
  const auto it = byInternalName_.find(Key(internalName));
  return it == byInternalName_.end() ? nullptr : it->second.get();
}

TUserDefinedFunctionContainer* TCustomFormulaList::FindByName(const plat::UString& name) const {
  const plat::UString key = Key(name);
  // The name map wins; an internal-name match counts only when the function's two names match
  // ignoring case, so for Name "X" with InternalName "_x.X", FindByName("_x.X") gives null.
  if (const auto it = byName_.find(key); it != byName_.end()) return it->second;
  const auto it = byInternalName_.find(key);
  if (it == byInternalName_.end()) return nullptr;
  const TUserDefinedFunction& f = *it->second->Function;
  return Key(f.Name) == Key(f.InternalName) ? it->second.get() : nullptr;
}

bool TCustomFormulaList::Remove(const plat::UString& internalName) {
  const auto it = byInternalName_.find(Key(internalName));
  if (it == byInternalName_.end()) return false;
  // The name entry is erased only when it points at this container.
  const auto named = byName_.find(Key(it->second->Function->Name));
  if (named != byName_.end() && named->second == it->second.get()) byName_.erase(named);
  byInternalName_.erase(it);
  return true;
}

void TCustomFormulaList::Clear() {
  // byName_ points into byInternalName_, so it is emptied first.
  byName_.clear();
  byInternalName_.clear();
}

// ---- the lists of the process ----

TCustomFormulaList& AnalysisPackFunctions() { return Started(AnalysisPackHolder()); }

std::mutex& ProcessFunctionsLock() {
  static std::mutex lock;
  return lock;
}

TCustomFormulaList& ProcessFunctions() { return Started(ProcessFunctionsHolder()); }

// Only the pointer is stored; the list is built the next time the engine starts.
void SetAnalysisPack(const std::vector<TAnalysisEntry>* pack) { installedAnalysisPack.store(pack); }

std::unique_ptr<TCustomFormulaList> RegisterAnalysisPack() {
  auto list = std::make_unique<TCustomFormulaList>();
  const std::vector<TAnalysisEntry>* pack = installedAnalysisPack.load();
  if (pack == nullptr) return list;
  for (const TAnalysisEntry& entry : *pack) {
    const plat::UString name(entry.Name);
    // Names ending in ".INTL" get location 1 and the "_xlfn." prefix on the internal name, so
    // "X.INTL" is stored as "_xlfn.X.INTL".
    const bool intl = name.ends_with(u".INTL");
    auto function = entry.Make(name, intl ? u"_xlfn." + name : name);
    list->Add(std::make_unique<TUserDefinedFunctionContainer>(intl ? 1 : 0, std::move(function)));
  }
  return list;
}

TUserDefinedFunctionContainer* FindUserDefinedFunction(const TCustomFormulaList& own, const plat::UString& name,
                                                       bool byInternalName) {
  auto find = [&](const TCustomFormulaList& list) {
    return byInternalName ? list.FindByInternalName(name) : list.FindByName(name);
  };
  // The analysis pack wins over a same-named function in either other list; only the process-wide
  // lookup takes the lock.
  if (TUserDefinedFunctionContainer* found = find(AnalysisPackFunctions())) return found;
  if (TUserDefinedFunctionContainer* found = find(own)) return found;
  std::lock_guard<std::mutex> hold(ProcessFunctionsLock());
  return find(ProcessFunctions());
}

void AddUserDefinedFunction(TCustomFormulaList& own, int32_t scope, TUserDefinedFunctionLocation location,
                            std::unique_ptr<TUserDefinedFunction> function) {
  auto container = std::make_unique<TUserDefinedFunctionContainer>(location, std::move(function));
  // Scope 0 is the process-wide list under its lock, 1 the workbook's own, and any other scope
  // drops the function.
  if (scope == 0) {
    std::lock_guard<std::mutex> hold(ProcessFunctionsLock());
    ProcessFunctions().Add(std::move(container));
  } else if (scope == 1) {
    own.Add(std::move(container));
  }
}

void RaiseEmptyStack() { DzvRaiseCoreError(kEmptyStack); }

TEngineModule UserDefinedFunctionsModule{
    "user-defined function lists",
    [] {
      // Start builds the analysis-pack list and then the process-wide list under its lock; stop
      // resets both, after which the accessors raise again.
      AnalysisPackHolder() = RegisterAnalysisPack();
      std::lock_guard<std::mutex> hold(ProcessFunctionsLock());
      ProcessFunctionsHolder() = std::make_unique<TCustomFormulaList>();
    },
    [] {
      AnalysisPackHolder().reset();
      std::lock_guard<std::mutex> hold(ProcessFunctionsLock());
      ProcessFunctionsHolder().reset();
    }};

}  // namespace dzv
